// Commands run on the device's command line through the context's
// interactive SSH channel: one with its output collected (whole, or from
// the first line that begins with a marker, as configuration listings after
// their banner), and a saved configuration fed back line by line in
// configuration mode.
#pragma once

#include <ovsrvndd.h>

#include <cstddef>
#include <cstdint>
#include <functional>

class ByteStream;
class StringBuffer;
class StringList;

// Appends the command's output, without its echo and the closing prompt;
// false, with nothing appended, when the context has no channel or the
// command fails.
bool ReadCommandOutput(DeviceContext *context, const char *command, ByteStream *output);

// Offset of the first line that begins with the marker, or 0 when none does.
size_t FirstLineStartingWith(const uint8_t *text, size_t size, char marker);

// As ReadCommandOutput, with the output cut to begin at its first line that
// begins with the marker (whole when no line does).
bool ReadListingFrom(DeviceContext *context, const char *command, char marker, ByteStream *output);

// The saved configuration's command lines (commentChar starts a comment;
// adjust, when given, may change them) between the enter command and the
// exit command "end", then the save command; without a channel "Cannot
// open interactive SSH channel" goes to error. Rejected lines and progress
// are reported as the channel's apply procedure does.
bool RestoreInConfigurationMode(DeviceContext *context, const ByteStream &config, StringBuffer *error,
                                const std::function<void(int, int)> &progress, char commentChar = '!',
                                const char *enterCommand = "configure terminal", const char *saveCommand = "write memory",
                                const std::function<void(StringList *)> &adjust = nullptr);
