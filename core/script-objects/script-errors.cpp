// Script errors reach the log and the event processing. How many are
// reported per period is not limited yet: the task that would open each
// period comes with the event processor.
#include "ovcore-script-objects-vm.h"

#include "ovcore-objects-netobj.h"

#include "ovcore-events-builder.h"

#include <ovlog.h>

#include <cstdarg>

void ReportScriptError(const wchar_t *context, const NetObj *object, uint32_t dciId, const wchar_t *errorText, const wchar_t *nameFormat,
                       ...)
{
   va_list args;
   va_start(args, nameFormat);
   wchar_t scriptName[SCRIPT_NAME_SIZE];
   vswprintf(scriptName, SCRIPT_NAME_SIZE, nameFormat, args);
   va_end(args);

   uint32_t objectId = (object != nullptr) ? object->getId() : 0;
   ovlog_write_tag(OVLOG_WARNING, L"scripts", L"Script error (object=%ls objectId=%u dciId=%u context=%ls name=%ls): %ls",
                   (object != nullptr) ? object->getName() : L"NONE", objectId, dciId, context, scriptName, errorText);
   EventBuilder(SYS_SCRIPT_ERROR, GetSystemEventSourceId())
       .param(L"scriptName", scriptName)
       .param(L"errorText", errorText)
       .param(L"dciId", dciId)
       .param(L"objectId", objectId)
       .param(L"context", context)
       .post();
}
