// The fixed texts of the program: the help of each mode, the block-letter logo and the
// credits. Built anew on every call; nothing is kept.
#pragma once

#include <string>

// mode 1 Explore Mode, 2 Render Mode; any other mode gives an empty text. Rule lines are
// drawn with character 196; lines are separated by "\n" with no final line break.
std::string BuildHelpText(int mode);

// Row 1 to 4 of the logo in console characters (219 full, 220 lower half, 223 upper half,
// 196 line); the logo is 23 columns wide. Any other row gives an empty text.
std::string BuildLogoRow(int row);

// The four logo rows, each ending in "\n", then the credits.
std::string BuildCreditsText();
