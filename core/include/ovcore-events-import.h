// The log of one configuration import: what the user is told was skipped,
// left unresolved or went wrong while the import ran, line by line.
//
// Thread-safety: none; one import owns its context.
#pragma once

#include <ovstring.h>

// Types of import log lines.
#ifndef IMPORT_LOG_ERROR
#define IMPORT_LOG_ERROR 1
#define IMPORT_LOG_WARNING 2
#define IMPORT_LOG_INFO 3
#endif

class ImportContext
{
 public:
   // Appends the formatted line with its type's prefix and writes it to the
   // "import" debug tag under label.
   void log(int type, const wchar_t *label, const wchar_t *format, ...);

   const StringBuffer &getLog() const { return m_log; }

   // An object the import made or changed that the database did not take:
   // the import then answers the database failure, whatever else it did.
   void recordUnstored() { m_allStored = false; }
   bool allStored() const { return m_allStored; }

 private:
   StringBuffer m_log;
   bool m_allStored = true;
};

// The writer of import log lines the registries below hand their lines to
// (SetImportLogLineWriter).
void WriteImportContextLine(ImportContext *context, int type, const wchar_t *label, const wchar_t *text);
