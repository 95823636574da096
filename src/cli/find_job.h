// mirabo-render --find: the nearest minibrot or spiral centre of the view becomes the view.
#pragma once

#include "cli/render_options.h"

class Fractal;

// Prints "period P centre RE IM height H" (a spiral also " preperiod K") and sets the view
// to that centre and height, its width from the picture's proportions: 0. Nothing found:
// one line on standard error and 3. A formula without a finder fails as a bad option.
int FindView(Fractal& f, const RenderOptions& o);
