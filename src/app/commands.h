// The key tables: commands of both modes, then those of Explore Mode only.
#pragma once

void GlobalCommand(int key);
void ExploreCommand(int key);
