// Typing exact values instead of stepping to them: the one-value boxes of the keys I, B, R
// and of the bottom status bar's fields, the parameters form (P), the modifiers form (M) and
// the aspect-ratio choice (Keypad 5).
//
// Every dialog changes the fractal only through its setters, so each change invalidates the
// picture and is reported in the status bar. A value the user did not touch is never
// re-read from its (rounded) text: it keeps its exact value.
#pragma once

#include <string>

#include "tui/status_bars.h"

class Fractal;

// "%.3f" when shortForm and |x| >= 1, otherwise "%.16f"; then trailing zeros and a trailing
// point go. 12.3456 short is "12.346", 0.1 is "0.1", 100 is "100".
std::string FormatReal(double x, bool shortForm);

// "Set Iterations"; with history the view before the change is recorded first (key I), the
// status-bar click records nothing.
void AskIterations(Fractal& f, bool history);
// "Set Bailout", with history as for the iterations.
void AskBailout(Fractal& f, bool history);
// "Set Rotation", in degrees; an applied change is recorded in the history.
void AskRotation(Fractal& f);
// "Set Fractal Modifier k", k 1..4.
void AskModifier(Fractal& f, int k);
// "Set Random Seed": a typed number beyond the int range is clamped to it.
void AskRandomSeed(Fractal& f);
// The box of a bottom status-bar field (a middle click on it); nothing for None.
void AskStatusField(Fractal& f, StatusField field);

// "Set Fractal Parameters": view edges, iterations, bailout, rotation, modifiers and, for a
// random fractal, the seed. A typed view is ordered (left below right, bottom below top); one
// too small to compute is refused with "End of precision" while the other values apply.
void ParametersDialog(Fractal& f);
// "Set Fractal Modifier": the modifiers the fractal uses.
void ModifiersDialog(Fractal& f);
// "Correct Aspect Ratio" for the current resolution or a typed picture size.
void AspectRatioDialog(Fractal& f);
