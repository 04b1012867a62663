// Commands run on the device's command line through the context's
// interactive SSH channel: one with its output collected, and a saved
// configuration fed back line by line in configuration mode.
#pragma once

#include <ovsrvndd.h>

#include <functional>

class ByteStream;
class StringBuffer;

// Appends the command's output, without its echo and the closing prompt;
// false, with nothing appended, when the context has no channel or the
// command fails.
bool ReadCommandOutput(DeviceContext *context, const char *command, ByteStream *output);

// The saved configuration's command lines ('!' starts a comment) between
// "configure terminal" and "end", then "write memory"; without a channel
// "Cannot open interactive SSH channel" goes to error. Rejected lines and
// progress are reported as the channel's apply procedure does.
bool RestoreInConfigurationMode(DeviceContext *context, const ByteStream &config, StringBuffer *error,
                                const std::function<void(int, int)> &progress);
