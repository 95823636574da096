// Mirabo's one version number, set by the build from the project version: the credits,
// both programs' --version and the installed metadata all show it.
#pragma once

#ifndef MIRABO_VERSION
#error "the build defines MIRABO_VERSION"
#endif

inline constexpr const char* kMiraboVersion = MIRABO_VERSION;
