// What every run does before the frame loop starts.
#pragma once

void RunIntro();
// Counts the run and settles the render thread count (read, detected, written back).
void ApplyRunSettings();
// Loads Data/Standard.INI into the engine and records it as the first location.
void LoadStartupFractal();
