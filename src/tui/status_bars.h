// The overlays of the Explore Mode picture: magnifier, status bars, verbose information.
#pragma once

class Fractal;

void DrawExploreOverlays(Fractal& f);
