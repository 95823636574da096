// One running copy per program folder.
#pragma once

#include <string>

// Takes the instance lock of the folder; 1 when this process holds it now, 0 when another
// running copy holds it. The lock is released when the process ends.
int AcquireInstanceLock(const std::string& folder);

// Brings the top-level X11 window with exactly this title to the front; 1 when found.
int RaiseWindowByTitle(const std::string& title);
