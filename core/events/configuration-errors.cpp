// Reporting of configuration errors as warnings in the server log and as system events naming
// the subsystem and tag.
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-events-config-errors.h"

#include <ovlog.h>
#include <ovstring.h>

#include <cstdarg>

void ReportConfigurationError(const wchar_t *subsystem, const wchar_t *tag, const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   StringBuffer formatted;
   formatted.appendFormattedStringV(format, args);
   va_end(args);
   String text = formatted.substring(0, 4095);
   ovlog_write_tag(OVLOG_WARNING, L"config", L"%ls", text.cstr());
   EventBuilder(SYS_CONFIGURATION_ERROR, GetSystemEventSourceId())
       .param(L"subsystem", subsystem)
       .param(L"tag", tag)
       .param(L"description", text.cstr())
       .post();
}
