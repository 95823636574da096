#include <SDL2/SDL_main.h>

#include "app/application.h"

int main(int, char**) { return RunApplication(); }
