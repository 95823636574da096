// The colouring dialog (key U, both modes): method, density, offset, transfer, distance
// shading, light and inside colour. APPLY recolours the picture at once and keeps the dialog
// open, so settings can be tried one after another; CLOSE (or Escape) ends it.
#pragma once

class Fractal;

void ColouringDialog(Fractal& f);
