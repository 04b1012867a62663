// The server settings that bound HTTP requests made by scripts: whether they
// are allowed at all and their default and largest time-outs (seconds).
//
// Thread-safety: one writer (ReadScriptHttpRequestSettings, at start-up and
// after a change of an "OVSL.HttpRequests." variable), any number of
// readers. The default time-out never exceeds the largest.
#pragma once

#include <cstdint>

extern bool g_scriptHttpRequestsEnabled;
extern int32_t g_scriptHttpMaxTimeout;
extern int32_t g_scriptHttpDefaultTimeout;

void ReadScriptHttpRequestSettings();
