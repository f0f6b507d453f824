#pragma once

#include "host/linux/standard_descriptors.h"

// Writes the usage text to standard output for -help. The status to end with: 0 once all of it
// has been written, 1 with one line on standard error when it could not be (a full disk, a
// closed pipe, or an output that was closed when the program started) since whoever asked
// for it has not got it.
int writeHelpText(const char* program, const char* text, const ClosedStandardDescriptors& closed);
