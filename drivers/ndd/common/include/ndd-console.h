// A command run on the device's command line through the context's
// interactive SSH channel, its output collected.
#pragma once

#include <ovsrvndd.h>

class ByteStream;

// Appends the command's output, without its echo and the closing prompt;
// false, with nothing appended, when the context has no channel or the
// command fails.
bool ReadCommandOutput(DeviceContext *context, const char *command, ByteStream *output);
