// SYS_SCRIPT_ERROR and SYS_TOO_MANY_SCRIPT_ERRORS for the script objects,
// which lie below the event layer and so report through the hook installed
// here.
#include "ovcore-events-builder.h"
#include "ovcore-events-script-errors.h"
#include "ovcore-script-objects-error-events.h"

static void PostScriptErrorEvent(const wchar_t *scriptName, const wchar_t *errorText, uint32_t dciId, uint32_t objectId,
                                 const wchar_t *context)
{
   EventBuilder(SYS_SCRIPT_ERROR, GetSystemEventSourceId())
       .dci(dciId)
       .param(L"scriptName", scriptName)
       .param(L"errorText", errorText)
       .param(L"dciId", dciId)
       .param(L"objectId", objectId)
       .param(L"context", context)
       .post();
}

static void PostTooManyScriptErrorsEvent()
{
   EventBuilder(SYS_TOO_MANY_SCRIPT_ERRORS, GetSystemEventSourceId()).post();
}

void InstallScriptErrorEventReporter()
{
   SetScriptErrorEventReporter({PostScriptErrorEvent, PostTooManyScriptErrorsEvent});
}
