// The "export" command: the whole server database written into a new SQLite
// file that "import" loads into any supported database. The file's schema
// comes from the installed schema scripts; every value is written as a text
// literal, and collected data always lands in per-object tables. The file is
// readable by its owner only: it holds password hashes and stored secrets.
#include "transfer.h"
#include <ovterminal.h>
#include <ovunicode-string.h>
#include <ovunicode.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Runs one statement in the file; false with SQLite's message in error.
bool Execute(sqlite3 *file, const std::string &sql, std::string *error = nullptr)
{
   char *message = nullptr;
   if (sqlite3_exec(file, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK)
      return true;
   if (error != nullptr)
      *error = (message != nullptr) ? message : "unknown error";
   sqlite3_free(message);
   return false;
}

bool ApplySchemaScript(sqlite3 *file, const String &prefix)
{
   wchar_t share[MAX_PATH];
   GetOrvaneDirectory(ovDirShared, share, MAX_PATH);
   String path = prefix.isEmpty() ? String::format(L"%ls/sql/dbschema_sqlite.sql", share)
                                  : String::format(L"%ls/sql/%ls_dbschema_sqlite.sql", share, prefix.cstr());
   FILE *in = fopen(WideToUTF8(path).c_str(), "rb");
   if (in == nullptr)
   {
      WriteToTerminalEx(L"\033[31;1mERROR:\033[0m cannot load schema file \"%ls\"\n", path.cstr());
      return false;
   }
   std::string script;
   char buffer[65536];
   size_t n;
   while ((n = fread(buffer, 1, sizeof(buffer), in)) > 0)
      script.append(buffer, n);
   fclose(in);
   std::string error;
   if (!Execute(file, script, &error))
   {
      WriteToTerminalEx(L"\033[31;1mERROR:\033[0m unable to apply database schema (%s)\n", error.c_str());
      return false;
   }
   return true;
}

struct ExportState
{
   sqlite3 *file;
   bool failed = false;
};

bool ApplyModuleSchema(const wchar_t *prefix, void *context)
{
   return ApplySchemaScript(static_cast<ExportState *>(context)->file, prefix);
}

bool ReadFileVersion(sqlite3 *file, const char *name, int *value)
{
   std::string query = std::string("SELECT var_value FROM metadata WHERE var_name='") + name + "'";
   sqlite3_stmt *statement;
   if (sqlite3_prepare_v2(file, query.c_str(), -1, &statement, nullptr) != SQLITE_OK)
   {
      WriteToTerminalEx(L"\033[31;1mERROR:\033[0m SQL query failed (%s)\n", sqlite3_errmsg(file));
      return false;
   }
   bool found = sqlite3_step(statement) == SQLITE_ROW;
   *value = found ? atoi(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))) : -1;
   sqlite3_finalize(statement);
   return true;
}

bool VersionsMatch(sqlite3 *file)
{
   int version, major, minor;
   if (!ReadFileVersion(file, "SchemaVersion", &version) || !ReadFileVersion(file, "SchemaVersionMajor", &major) ||
       !ReadFileVersion(file, "SchemaVersionMinor", &minor))
      return false;
   int32_t sourceMajor, sourceMinor;
   if (!DBGetSchemaVersion(g_dbHandle, &sourceMajor, &sourceMinor))
   {
      WriteToTerminal(
          L"\033[31;1mERROR:\033[0m Cannot determine database schema version. Please check that Orvane server installed correctly.\n");
      return false;
   }
   if ((major != sourceMajor) || (minor != sourceMinor))
   {
      WriteToTerminal(
          L"\033[31;1mERROR:\033[0m Schema version mismatch between dbschema_sqlite.sql and your database. Please check that Orvane server "
          L"installed correctly.\n");
      return false;
   }
   return true;
}

bool CopyModuleVersionTag(const wchar_t *module, const wchar_t *tag, void *context)
{
   wchar_t value[256];
   if (!DBMgrMetaDataReadStr(tag, value, 256, L"") || value[0] == 0)
   {
      WriteToTerminalEx(L"\033[31;1mERROR:\033[0m Cannot read metadata entry \"%ls\" (schema version for module %ls)\n", tag, module);
      return false;
   }
   std::string statement = "INSERT OR REPLACE INTO metadata (var_name,var_value) VALUES (" + WideToUTF8(DBPrepareString(g_dbHandle, tag)) + "," +
                           WideToUTF8(DBPrepareString(g_dbHandle, value)) + ")";
   std::string error;
   if (!Execute(static_cast<ExportState *>(context)->file, statement, &error))
   {
      WriteToTerminalEx(L"\033[31;1mERROR:\033[0m SQLite query failed: %s (%s)\n", statement.c_str(), error.c_str());
      return false;
   }
   return true;
}

// A value as the file's text literal: apostrophes doubled, NULL as ''.
void AppendLiteral(std::string *sql, const char *value)
{
   sql->push_back('\'');
   for (const char *p = (value != nullptr) ? value : ""; *p != 0; p++)
   {
      if (*p == '\'')
         sql->push_back('\'');
      sql->push_back(*p);
   }
   sql->push_back('\'');
}

bool Begin(sqlite3 *file)
{
   std::string error;
   if (Execute(file, "BEGIN", &error))
      return true;
   WriteToTerminalEx(L"\033[31;1mERROR:\033[0m Cannot start transaction: %s", error.c_str());
   return false;
}

bool Finish(sqlite3 *file, bool success)
{
   std::string error;
   if (success)
   {
      if (Execute(file, "COMMIT", &error))
         return true;
      WriteToTerminalEx(L"\033[31;1mERROR:\033[0m Cannot commit transaction: %s", error.c_str());
      return false;
   }
   if (!Execute(file, "ROLLBACK", &error))
      WriteToTerminalEx(L"\033[31;1mERROR:\033[0m Cannot rollback transaction: %s", error.c_str());
   return false;
}

// The source's binary columns of a table, read before any row is streamed:
// no other statement may run on the connection while a result streams.
StringList BinaryColumns(const wchar_t *table)
{
   StringList columns, binary;
   ReadTableColumns(g_dbHandle, table, &columns);
   StringMap columnTypes;
   DBGetColumnDataTypes(g_dbHandle, table, &columnTypes);
   for (int i = 0; i < columns.size(); i++)
   {
      if (GetColumnStorage(columnTypes, columns.get(i)) == ColumnStorage::Binary)
         binary.add(columns.get(i));
   }
   return binary;
}

// Writes the rows of a source query into a table of the file; the column
// names are the result's. Binary columns go in as binary literals.
bool WriteRows(sqlite3 *file, const wchar_t *table, db_unbuffered_result_t *rows, const StringList &binaryColumns)
{
   int columns = DBGetColumnCount(rows);
   std::string prefix = "INSERT INTO " + WideToUTF8(table) + " (";
   std::vector<bool> binary(columns);
   for (int i = 0; i < columns; i++)
   {
      wchar_t name[256];
      DBGetColumnName(rows, i, name, 256);
      prefix += (i > 0 ? "," : "") + WideToUTF8(name);
      binary[i] = IsInTableList(binaryColumns, name);
   }
   prefix += ") VALUES (";
   while (DBFetch(rows))
   {
      std::string sql = prefix;
      for (int i = 0; i < columns; i++)
      {
         if (i > 0)
            sql.push_back(',');
         if (binary[i])
         {
            String literal = BinaryLiteral(DB_SYNTAX_SQLITE, rows, i);
            sql += literal.isEmpty() ? std::string("''") : WideToUTF8(literal);
            continue;
         }
         char *value = DBGetFieldUTF8(rows, i, nullptr, 0);
         AppendLiteral(&sql, value);
         MemFree(value);
      }
      sql.push_back(')');
      std::string error;
      if (!Execute(file, sql, &error))
      {
         WriteToTerminalEx(L"\033[31;1mERROR:\033[0m SQLite query failed: %s\n   Query: %s\n", error.c_str(), sql.c_str());
         return false;
      }
   }
   return true;
}

bool ExportQuery(sqlite3 *file, const wchar_t *table, const String &query)
{
   WriteToTerminalEx(L"Exporting table %ls\n", table);
   if (!Begin(file))
      return false;
   StringList binaryColumns = BinaryColumns(table);
   db_unbuffered_result_t *rows = SQLSelectUnbuffered(query);
   bool success = (rows != nullptr) && WriteRows(file, table, rows, binaryColumns);
   if (rows != nullptr)
      DBFreeResult(rows);
   return Finish(file, success);
}

bool ExportTable(sqlite3 *file, const wchar_t *table)
{
   return ExportQuery(file, table, SourceSelectForTable(g_dbHandle, g_dbSyntax, table));
}

bool ExportModuleTable(const wchar_t *table, void *context)
{
   if (IsTableLeftOut(table, false))
   {
      WriteToTerminalEx(L"Skipping table %ls\n", table);
      return true;
   }
   return ExportTable(static_cast<ExportState *>(context)->file, table);
}

bool CreateInFile(sqlite3 *file, const String &statement)
{
   std::string error;
   std::string sql = WideToUTF8(statement);
   if (Execute(file, sql, &error))
      return true;
   WriteToTerminalEx(L"\033[31;1mERROR:\033[0m SQLite query failed: %s (%s)\n", sql.c_str(), error.c_str());
   return false;
}

// The object's rows of a single-table (or storage-class) source.
bool ExportFromSingleTable(sqlite3 *file, uint32_t id, bool idata)
{
   String table = String::format(L"%ls_%u", idata ? L"idata" : L"tdata", id);
   WriteToTerminalEx(L"Exporting table %ls\n", table.cstr());
   if (!Begin(file))
      return false;
   std::vector<String> queries;
   if (g_dbSyntax == DB_SYNTAX_TSDB)
   {
      for (size_t i = 0; i < g_storageClassCount; i++)
         queries.push_back(
             idata ? String::format(L"SELECT item_id,timestamptz_to_ms(idata_timestamp),idata_value,raw_value FROM idata_sc_%ls WHERE "
                                    L"item_id IN (SELECT item_id FROM items WHERE node_id=%u)",
                                    g_storageClasses[i], id)
                   : String::format(L"SELECT item_id,timestamptz_to_ms(tdata_timestamp),tdata_value FROM tdata_sc_%ls WHERE item_id IN "
                                    L"(SELECT item_id FROM dc_tables WHERE node_id=%u)",
                                    g_storageClasses[i], id));
   }
   else
   {
      queries.push_back(
          idata ? String::format(L"SELECT item_id,idata_timestamp,idata_value,raw_value FROM idata WHERE item_id IN (SELECT item_id FROM "
                                 L"items WHERE node_id=%u)",
                                 id)
                : String::format(L"SELECT item_id,tdata_timestamp,tdata_value FROM tdata WHERE item_id IN (SELECT item_id FROM dc_tables "
                                 L"WHERE node_id=%u)",
                                 id));
   }
   bool success = true;
   for (const String &query : queries)
   {
      db_unbuffered_result_t *rows = SQLSelectUnbuffered(query);
      success = (rows != nullptr) && WriteRows(file, table, rows, StringList());
      if (rows != nullptr)
         DBFreeResult(rows);
      if (!success)
         break;
   }
   return Finish(file, success);
}

bool ExportTargetTables(sqlite3 *file, uint32_t id, bool singleTableSource, bool aggregates)
{
   if (!g_options.keepDataTables &&
       (!CreateInFile(file, String::format(
                                L"CREATE TABLE idata_%u (item_id integer not null,idata_timestamp bigint not null,idata_value varchar(255) "
                                L"null,raw_value varchar(255) null,PRIMARY KEY(item_id,idata_timestamp))%ls",
                                id, DBKeyOrderClause(DB_SYNTAX_SQLITE))) ||
        !CreateInFile(file,
                      String::format(L"CREATE TABLE tdata_%u (item_id integer not null,tdata_timestamp bigint not null,tdata_value varchar "
                                     L"null,PRIMARY KEY(item_id,tdata_timestamp))%ls",
                                     id, DBKeyOrderClause(DB_SYNTAX_SQLITE)))))
      return false;
   if (!g_options.skipCollectedData)
   {
      for (bool idata : {true, false})
      {
         String table = String::format(L"%ls_%u", idata ? L"idata" : L"tdata", id);
         if (IsInTableList(g_options.excludeTables, table))
            WriteToTerminalEx(L"Skipping table %ls\n", table.cstr());
         else if (!(singleTableSource ? ExportFromSingleTable(file, id, idata) : ExportTable(file, table)))
            return false;
      }
   }
   if (!aggregates)
      return true;
   for (const wchar_t *period : {L"1h", L"1d"})
   {
      String table = String::format(L"idata_%ls_%u", period, id);
      if (IsInTableList(g_options.excludeTables, table))
      {
         WriteToTerminalEx(L"Skipping table %ls\n", table.cstr());
         continue;
      }
      if (DBIsTableExist(g_dbHandle, table) != 1)
         continue;
      if (!g_options.keepDataTables &&
          !CreateInFile(
              file,
              String::format(L"CREATE TABLE idata_%ls_%u (item_id integer not null,bucket_start bigint not null,min_value real null,"
                             L"max_value real null,avg_value real null,sample_count integer not null,PRIMARY KEY(item_id,bucket_start))",
                             period, id)))
         return false;
      if (!g_options.skipCollectedData && !ExportTable(file, table))
         return false;
   }
   return true;
}

bool ExportDataTables(sqlite3 *file)
{
   std::vector<uint32_t> targets;
   GetDataCollectionTargets(&targets);
   bool singleTableSource = DBMgrMetaDataReadInt32(L"SingleTablePerfData", 0) != 0;
   bool aggregates = !singleTableSource && (g_dbSyntax != DB_SYNTAX_TSDB);
   for (uint32_t id : targets)
   {
      if (!ExportTargetTables(file, id, singleTableSource, aggregates))
         return false;
   }
   return true;
}

bool ExportCoreTables(sqlite3 *file)
{
   for (size_t i = 0; i < g_coreTableCount; i++)
   {
      const wchar_t *table = g_coreTables[i];
      if (IsCollectedDataTable(table))
         continue;
      if (IsTableLeftOut(table, g_options.skipCollectedData))
      {
         WriteToTerminalEx(L"Skipping table %ls\n", table);
         continue;
      }
      // A table of a subsystem this build does not have yet holds nothing to export.
      if (DBIsTableExist(g_dbHandle, table) != 1)
         continue;
      if (!ExportTable(file, table))
         return false;
   }
   return true;
}

// The file is made by its owner for its owner before SQLite opens it.
bool CreatePrivateFile(const std::string &path)
{
   unlink(path.c_str());
   int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
   if (fd < 0)
      return false;
   close(fd);
   return true;
}

bool ExportInto(sqlite3 *file)
{
   ExportState state = {file};
   std::string error;
   if (!Execute(file, "PRAGMA page_size=65536", &error))
   {
      WriteToTerminalEx(L"\033[31;1mERROR:\033[0m cannot set page size for export file (%s)\n", error.c_str());
      return false;
   }
   return ApplySchemaScript(file, String()) && EnumerateModuleSchemaPrefixes(ApplyModuleSchema, &state) && VersionsMatch(file) &&
          EnumerateModuleSchemaVersionTags(CopyModuleVersionTag, &state) && ExportCoreTables(file) &&
          EnumerateModuleTables(ExportModuleTable, &state) && (g_options.keepDataTables || ExportDataTables(file));
}
} // namespace

bool ExportDatabase(const wchar_t *path)
{
   if (!ValidateDatabase(false))
      return false;
   if (!CheckModuleSchemaVersions())
   {
      WriteToTerminal(L"Database schema extensions version check failed\n");
      return false;
   }
   std::string utf8Path = WideToUTF8(path);
   sqlite3 *file = nullptr;
   if (!CreatePrivateFile(utf8Path) || sqlite3_open(utf8Path.c_str(), &file) != SQLITE_OK)
   {
      if (file != nullptr)
         sqlite3_close(file);
      WriteToTerminal(L"\033[31;1mERROR:\033[0m unable to open output file\n");
      return false;
   }
   bool success = ExportInto(file);
   sqlite3_close(file);
   WriteToTerminal(success ? L"Database export complete.\n" : L"Database export failed.\n");
   return success;
}
