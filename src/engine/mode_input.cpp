// Held keys and mouse gestures steer the view; they arrive with the navigation work.
#include "engine/mode_input.h"

void HandleHeldKeys() {}
void HandleMouseState() {}
void HandleRenderKey(int) {}
void HandleMouseButtonUp(int) {}
