// What every run does before the frame loop starts.
#pragma once

void RunIntro();
// Counts the run and settles the render thread count (read, detected, written back).
void ApplyRunSettings();
