// The state of a log parser's absence rules in lp_absence_state, one set of
// rows per parser type ('S' syslog, 'W' Windows events, 'O' OpenTelemetry
// logs). The caller serialises the parser calls.
#pragma once

#include <ovdb.h>
#include <ovlogparser.h>

// The number of rows given to the parser, -1 when they could not be read.
int LoadLogParserAbsenceState(LogParser *parser, char parserType);
// Replaces the type's rows in one transaction; a failure rolls it back, so
// the saved state is never lost for a newer one that was not written.
// The number of rows written, -1 on failure.
int SaveLogParserAbsenceState(db_handle_t *hdb, const LogParser &parser, char parserType);
// The same at shutdown, where a database that stopped answering must not
// hold up the stop: without a connection within ten seconds the state is
// not saved, and the error log names whose (what) it was.
int SaveLogParserAbsenceStateAtStop(const LogParser &parser, char parserType, const wchar_t *tag, const wchar_t *what);
