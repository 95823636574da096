// Palette changes of the Render Mode picture: what any change asks of the picture and the
// palette bar, the cycling of the colours and the bar's fading.
#include "core/qsdl.h"
#include "engine/colouring.h"
#include "engine/fractal.h"

int PaletteBarAlpha(int cycleTimer, uint32_t now) {
  if (cycleTimer == 0) return -1;
  const uint32_t e = now - static_cast<uint32_t>(cycleTimer);
  if (e > 3000) return -1;
  const int k = static_cast<int>((3000 - e) / 10);
  // k · 2.55 in whole numbers: 2.55 has no exact double, and k = 100 would come out 254.
  return k > 100 ? 255 : k * 255 / 100;
}

void PaletteChanged(Fractal& f) {
  // Automatic cycling changes the palette every frame: it must recolour like any other
  // change, it just does not bring the bar back each time.
  if (!f.IsRendering()) f.renderPass = -1;
  if (!f.colourCycling) {
    const unsigned now = qSDL_Ticks();
    f.cycleTimer = static_cast<int>(now ? now : 1);  // 0 would mean "no bar"
  }
}

void CyclePalette(Fractal& f, int direction, int steps) {
  for (int s = 0; s < steps; ++s) {
    if (direction > 0) {
      const PaletteEntry top = f.palette[255];
      for (int i = 254; i >= 0; --i) {
        PaletteEntry& to = f.palette[static_cast<size_t>(i + 1)];
        const PaletteEntry& from = f.palette[static_cast<size_t>(i)];
        to.red = from.red, to.green = from.green, to.blue = from.blue;
      }
      f.palette[0].red = top.red, f.palette[0].green = top.green, f.palette[0].blue = top.blue;
    } else {
      const PaletteEntry bottom = f.palette[0];
      for (int i = 1; i <= 255; ++i) {
        PaletteEntry& to = f.palette[static_cast<size_t>(i - 1)];
        const PaletteEntry& from = f.palette[static_cast<size_t>(i)];
        to.red = from.red, to.green = from.green, to.blue = from.blue;
      }
      f.palette[255].red = bottom.red, f.palette[255].green = bottom.green,
      f.palette[255].blue = bottom.blue;
    }
  }
  PaletteChanged(f);
}
