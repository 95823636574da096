// Where the user has been: one entry per finished gesture, walked back with Backspace.
#pragma once

class Fractal;

void PushLocation(Fractal& f);
