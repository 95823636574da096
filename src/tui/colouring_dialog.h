// The colouring dialog (key U, both modes): method, density, offset, transfer, distance
// shading, light, inside colour, and whether the iteration count is automatic
// (engine/auto_iterations.h). APPLY recolours the picture at once and keeps the dialog
// open, so settings can be tried one after another; CLOSE (or Escape) ends it.
#pragma once

class Fractal;

void ColouringDialog(Fractal& f);
