// The multi-row insert that the writers of log tables (the receivers' logs,
// the event log) prepare once and bind each batch to.
#pragma once

#include <ovstring.h>

// The insert of rows records with a placeholder per value, in the form of
// the dialect; with skipDuplicates, duplicate ids are skipped on PostgreSQL.
String LogTableInsertStatement(const wchar_t *table, const wchar_t *columns, const wchar_t *row, const wchar_t *tsdbRow, int rows,
                               int syntax, bool skipDuplicates);
