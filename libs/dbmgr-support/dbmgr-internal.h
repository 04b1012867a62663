// Pieces shared by the helpers of this library; not part of its interface.
#pragma once

#include "ovdbmgr.h"

// "SQL query failed" with the error text and the (masked) statement.
void ShowQueryFailure(const wchar_t *errorText, const wchar_t *query);
// Runs a prepared select with trace and failure output like SQLSelect.
db_result_t *SQLSelectPrepared(db_statement_t *statement);
// Prints a result as an aligned table of its columns and rows.
void PrintResultTable(db_result_t *result);
// var_value of the configuration variable, through a bound name.
bool ReadConfigVariable(const wchar_t *name, wchar_t *buffer, size_t size, const wchar_t *defaultValue);

// Stage state read by the questions: a stage line open on the terminal and
// the stage's standing answer.
bool IsOperationInProgress();
BulkAnswer &StageBulkAnswer();
// Prepares a statement on g_dbHandle (or the given handle); on failure the
// error is printed like a failed query and null returned.
db_statement_t *SQLPrepare(const wchar_t *query, db_handle_t *handle = g_dbHandle);
