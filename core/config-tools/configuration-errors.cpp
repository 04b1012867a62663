// Reporting of configuration errors as warnings in the server log, naming the subsystem and tag.
#include "ovcore-config-tools-errors.h"

#include <ovlog.h>
#include <ovstring.h>

#include <cstdarg>

void ReportConfigurationError(const wchar_t *subsystem, const wchar_t *tag, const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   StringBuffer text;
   text.appendFormattedStringV(format, args);
   va_end(args);
   ovlog_write_tag(OVLOG_WARNING, L"config", L"Configuration error (%ls, %ls): %ls", subsystem, tag, text.cstr());
}
