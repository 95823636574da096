// Shows the progress text of a running render in the centred information box.
#pragma once

#include <string>

void ShowRenderProgress(const std::string& text);
