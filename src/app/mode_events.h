// The Explore Mode and Render Mode input of the frame loop beyond the held keys
// (app/mode_input.h): the held mouse buttons, Render Mode's keys and the button releases,
// which open dialogs, the Palette Room and switch the mode.
#pragma once

void HandleMouseState();
void HandleRenderKey(int key);
// Buttons numbered 1..7: 1 left, 2 middle, 3 right, 4/5 wheel up/down, 6/7 extra buttons.
void HandleMouseButtonUp(int button);
