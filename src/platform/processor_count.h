// How many processors the render workers can use.
#pragma once

// The logical processors (hardware threads included) this process may run on, or -1 when
// the system cannot say.
int DetectProcessorCount();
