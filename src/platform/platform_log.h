// What the platform layer has to say about its work (a tool that ended, and with which
// status). The layer sits below everything else, so it does not print itself: the program
// hands it a sink at start-up (the UI log), and until then nothing is said.
#pragma once

#include <string>

// what: the kind of work ("tool"); detail: what happened ("convert exit 0").
using PlatformLogSink = void (*)(const char* what, const std::string& detail);

// Installs the sink; nullptr silences the layer again.
void SetPlatformLog(PlatformLogSink sink);

// Hands the line to the sink, when one is installed.
void PlatformLog(const char* what, const std::string& detail);
