#include "tui/status_bars.h"

#include "engine/fractal.h"

// Drawn in this order as far as each is enabled; the bars themselves come with their screen.
void DrawExploreOverlays(Fractal& f) { (void)f; }
