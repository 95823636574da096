#include "engine/fractal.h"

// The injection itself arrives with overlay images; until then the orbit is left as it is.
void InjectOverlay(const Fractal& /*f*/, double& /*x*/, double& /*y*/) {}
