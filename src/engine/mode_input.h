// Keyboard and mouse input of Explore Mode and Render Mode.
#pragma once

void HandleHeldKeys();
void HandleMouseState();
void HandleRenderKey(int key);
// Buttons numbered 1..7: 1 left, 2 middle, 3 right, 4/5 wheel up/down, 6/7 extra buttons.
void HandleMouseButtonUp(int button);
