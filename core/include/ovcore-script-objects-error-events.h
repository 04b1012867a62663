// How script errors reach the event processing, which lies above the
// script objects: the event layer installs the reporter at start-up; until
// one is installed script errors reach only the log.
//
// Thread-safety: install once at start-up, before any script runs; the
// reporter is called from any thread that runs a script.
#pragma once

#include <cstdint>

struct ScriptErrorEventReporter
{
   // SYS_SCRIPT_ERROR for one reported error.
   void (*error)(const wchar_t *scriptName, const wchar_t *errorText, uint32_t dciId, uint32_t objectId, const wchar_t *context);
   // SYS_TOO_MANY_SCRIPT_ERRORS once reporting stops for the period.
   void (*tooMany)();
};

void SetScriptErrorEventReporter(const ScriptErrorEventReporter &reporter);
