// Operations that the steps of major 30 share, each under the statement
// guard (dbmgr.h) like those of step-helpers.h. Table and column names come
// from the steps' own code.
#pragma once

#include <ovdb.h>
#include <ovstring.h>
#include <functional>

bool ResizeStepColumn(const wchar_t *table, const wchar_t *column, int length, bool nullable);
bool RenameStepTable(const wchar_t *oldName, const wchar_t *newName);
bool ReplaceStepPrimaryKey(const wchar_t *table, const wchar_t *columns);

// Work that both majors 21 and 22 received: done only while the level of 21
// is below level21 and that of 22 below level22, ending with recording
// level21 for major 21.
bool RunBackPortedToMajor21(int32_t level21, int32_t level22, const std::function<bool()> &work);

// The first column of the first row, when the read succeeds and finds a row.
bool ReadFirstValue(const wchar_t *query, String *value);

// Sets a system access bit of the administrators' group (-2147483647); a
// missing group or a failed read leaves it as it is and is no failure.
bool GrantAdministratorsSystemRight(uint64_t bit);

enum class FailedRead
{
   StopsTheStep, // unless -X is set
   SkipsTheWork,
};

// Runs the statement once per row of the read, with the values the binder
// binds for that row. A failed read or prepare skips the work; a failed
// prepare or execution stops the step unless -X is set.
bool UpdateEachRow(const wchar_t *query, const wchar_t *statement, const std::function<void(db_statement_t *, db_result_t *, int)> &bind,
                   FailedRead failedRead = FailedRead::StopsTheStep);
