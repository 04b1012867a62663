// Moving a whole server database: the core table list, export to an SQLite
// file, clearing the destination, table copies between two connections of
// possibly different dialects, copies between collected-data layouts, and
// the import and migration engine that runs them, optionally in parallel
// workers each on a connection pair of its own.
#pragma once

#include "dbmgr.h"
#include <ovdbmgr.h>
#include <ovstrmap.h>

extern const wchar_t *const g_coreTables[];
extern const size_t g_coreTableCount;

enum class TimeColumnKind
{
   None,
   Seconds,
   Milliseconds
};
bool IsHypertableLog(const wchar_t *table);
TimeColumnKind GetTimeColumnKind(const wchar_t *table, const wchar_t *column);
bool IsNullToZeroColumn(const wchar_t *table, const wchar_t *column);
// Names beginning with "idata" or "tdata": collected data, moved per object.
bool IsCollectedDataTable(const wchar_t *table);
bool IsInTableList(const StringList &list, const wchar_t *table);
// Left out by the -e, -Z, -Y and -L lists, or as collected data when that is skipped.
bool IsTableLeftOut(const wchar_t *table, bool skipCollectedData);
// The select that reads a table of the source, converting TimescaleDB time columns back.
String SourceSelectForTable(db_handle_t *source, int sourceSyntax, const wchar_t *table);

enum class ColumnStorage
{
   Text,
   Number,
   Binary
};
// The storage of a column of the table whose types DBGetColumnDataTypes read;
// text for a column it does not know.
ColumnStorage GetColumnStorage(const StringMap &columnTypes, const wchar_t *column);
// The table's column names as the database spells them.
bool ReadTableColumns(db_handle_t *hdb, const wchar_t *table, StringList *columns);
// The index of the column among the destination table's columns, case
// ignored; -1, after saying so, when the destination has no such column.
int FindDestinationColumn(const StringList &destinationColumns, const wchar_t *table, const wchar_t *column);
// The cell's bytes as a binary literal of the syntax; empty for NULL.
String BinaryLiteral(int syntax, db_unbuffered_result_t *rows, int column);

bool ExportDatabase(const wchar_t *path);
bool ClearDatabase(bool migration);

// The state of one transfer that the copy routines read.
struct TransferContext
{
   bool importMode = false;
   int sourceSyntax = DB_SYNTAX_UNKNOWN;
   int workers = 1; // shown on screen; more than one only for a parallel migration
   bool terminal = false;
};
extern TransferContext g_transfer;

// False, after saying why, when the transfer would lose or stop on what the
// destination cannot take; checked before the destination is cleared.
bool IsTransferPossible(db_handle_t *source);

bool CopyTable(const wchar_t *table, db_handle_t *source, db_handle_t *destination, int workerIndex);
void ShowCopyProgress(int workerIndex, const wchar_t *table, int rows, bool final);
void LockConsole();
void UnlockConsole();

bool LoadStorageClasses(db_handle_t *source);
bool CopyDataTableToStorageClasses(db_handle_t *source, db_handle_t *destination, uint32_t id, const wchar_t *kind);
bool CopySingleTableToStorageClasses(db_handle_t *source, db_handle_t *destination, const wchar_t *kind);
bool CopyDataTableFromSingleTable(db_handle_t *source, db_handle_t *destination, uint32_t id, const wchar_t *kind);
bool CopyDataTableToSingleTable(db_handle_t *source, db_handle_t *destination, uint32_t id, const wchar_t *kind);

// False when the transfer failed or was declined.
bool ImportDatabase(const wchar_t *path);
bool MigrateDatabase(const wchar_t *sourceConfig);
