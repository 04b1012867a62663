// Log lines of a configuration import written by the registries that lie
// below the events subsystem, which owns the import's context and installs
// the writer of its lines at start-up; until then a line goes to no log.
//
// Thread-safety: as ImportContext; one import owns its context. The writer
// is installed on the start-up thread before any import runs.
#pragma once

class ImportContext;

// Types of import log lines, as ovcore-events-import.h gives them.
#ifndef IMPORT_LOG_ERROR
#define IMPORT_LOG_ERROR 1
#define IMPORT_LOG_WARNING 2
#define IMPORT_LOG_INFO 3
#endif

// ImportContext::log through a pointer to an incomplete type.
void WriteImportLog(ImportContext *context, int type, const wchar_t *label, const wchar_t *format, ...);

// Appends one formatted line to the context's log.
using ImportLogLineWriter = void (*)(ImportContext *context, int type, const wchar_t *label, const wchar_t *text);
void SetImportLogLineWriter(ImportLogLineWriter writer);
