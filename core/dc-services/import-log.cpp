// Import log lines of the registries below the events subsystem, formatted
// here and handed to the writer the events subsystem installs.
#include "ovcore-dc-services-import-log.h"

#include <ovstring.h>

#include <cstdarg>

static ImportLogLineWriter s_writer = nullptr;

void SetImportLogLineWriter(ImportLogLineWriter writer)
{
   s_writer = writer;
}

void WriteImportLog(ImportContext *context, int type, const wchar_t *label, const wchar_t *format, ...)
{
   if (s_writer == nullptr)
      return;
   va_list args;
   va_start(args, format);
   StringBuffer text;
   text.appendFormattedStringV(format, args);
   va_end(args);
   s_writer(context, type, label, text.cstr());
}
