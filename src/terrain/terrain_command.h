// Terrain Mode from the key and menu commands: choosing the source, building the terrain from
// the fractal or an image file, and handing it to the viewer.
#pragma once

#include <string>

class Fractal;

inline constexpr const char* kCurrentFractalEntry = "<CURRENT FRACTAL>";
inline constexpr const char* kUseBrightness = "USE BRIGHTNESS";
inline constexpr const char* kUseHeightmap = "USE HEIGHTMAP";

// The source list box ("Create 3D Terrain") and, for an image with a heightmap beside it,
// the height mode. entry is a path relative to programFolder or "<CURRENT FRACTAL>". False
// on cancel, a window close or when there is nothing to choose.
bool ChooseTerrainSource(std::string& entry, std::string& mode);

// Chooses, builds and shows a terrain; true when one was shown (its viewer has ended).
bool CreateTerrain();

// The terrain of the Render Mode picture: heights from the colour indices, colours from the
// palette (not inverted).
bool TerrainFromFractal(const Fractal& f);
// The terrain of an image file, heights by brightness or from the heightmap given.
struct Heightmap;
bool TerrainFromImage(const std::string& path, const Heightmap* heightmap);

// The threads of the normal computation (the render thread count).
int TerrainThreads();
// Reads the event queue during the normal computation: true for Return or Escape; a window
// close sets quitRequested.
bool PollNormalsAbort();

// Forgets the remembered choices (tests start each case afresh).
void ResetTerrainChoices();
