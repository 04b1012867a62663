// The log of a configuration import: each line kept with its level for the importer's reply
// and written to the debug log.
#include "ovcore-events-import.h"

#include <ovlog.h>

#include <cstdarg>

void ImportContext::log(int type, const wchar_t *label, const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   StringBuffer text;
   text.appendFormattedStringV(format, args);
   va_end(args);

   const wchar_t *prefix = (type == IMPORT_LOG_ERROR) ? L"[ERROR] " : (type == IMPORT_LOG_WARNING) ? L"[WARNING] " : L"[INFO] ";
   m_log.append(prefix);
   m_log.append(text);
   m_log.append(L"\n");
   ovlog_debug_tag(L"import", 4, L"%ls: %ls%ls", label, (type == IMPORT_LOG_ERROR) ? L"ERROR: " : L"", text.cstr());
}

void WriteImportContextLine(ImportContext *context, int type, const wchar_t *label, const wchar_t *text)
{
   context->log(type, label, L"%ls", text);
}
