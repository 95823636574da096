#include "output/screenshot.h"

#include "core/program_state.h"
#include "output/external_tools.h"
#include "output/image_files.h"
#include "output/render_to_file.h"
#include "platform/paths.h"
#include "tui/widgets.h"

namespace {
constexpr double kScreenshotSeconds = 15;
}

bool TakeScreenshot(bool silent, void (*redraw)()) {
  const std::string bitmap = programFolder + "Data/Temp.bmp";
  const std::string folder = programFolder + "Screenshots/";
  const std::string partial = "Screenshots/.mirabo-converting.jpg";
  MakeFolder(folder);
  const std::string name = NumberedName(folder, NumberedMatch::kExtension, ".jpg");
  const std::string target = folder + name + ".jpg";
  bool saved = false;
  if (!name.empty() && ReadScreenToBmp(bitmap, redraw)) {
    const ToolLaunch launch = JpegConversion(programFolder, false, "Data/Temp.bmp", partial);
    saved = RunToolAndWait(launch, partial, kScreenshotSeconds, ServiceWindow) &&
            !FileExists(target) && MoveIntoPlace(programFolder + partial, target);
  }
  RemovePartialFile(bitmap);
  RemovePartialFile(programFolder + partial);
  if (silent) return saved;
  if (saved)
    TuiMessageBox("Screenshot saved:\n\nScreenshots\\" + name + ".jpg", "", 1, 15, 2, 0, 0);
  else
    TuiMessageBox("Error while saving screenshot", "", 1, 15, 4, 0, 0);
  return saved;
}
