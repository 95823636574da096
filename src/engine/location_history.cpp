#include "engine/location_history.h"

#include "engine/fractal.h"

void PushLocation(Fractal& f) { (void)f; }
