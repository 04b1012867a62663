// Dialect detection and the schema version kept in the metadata table.
#include "dbinternal.h"

// Compares whole names without regard to case: "pgsql" matches, "PostgreSQL" does not and gives
// DB_SYNTAX_UNKNOWN.
static int SyntaxFromName(const wchar_t *name)
{
   static const struct
   {
      const wchar_t *name;
      int code;
   } names[] = {{L"MYSQL", DB_SYNTAX_MYSQL},   {L"PGSQL", DB_SYNTAX_PGSQL}, {L"MSSQL", DB_SYNTAX_MSSQL},
                {L"ORACLE", DB_SYNTAX_ORACLE}, {L"SQLITE", DB_SYNTAX_SQLITE}, {L"DB2", DB_SYNTAX_DB2},
                {L"INFORMIX", DB_SYNTAX_INFORMIX}, {L"TSDB", DB_SYNTAX_TSDB}};
   for (const auto &entry : names)
   {
      if (wcscasecmp(name, entry.name) == 0)
         return entry.code;
   }
   return DB_SYNTAX_UNKNOWN;
}

// False covers a missing table, a failed query and an absent row alike; buffer is written only
// when a row was found.
static bool ReadMetadata(db_handle_t *hdb, const wchar_t *name, wchar_t *buffer, size_t size)
{
   // Probing first keeps a missing table from failing (and, on PostgreSQL, aborting) the caller's transaction.
   if (DBIsTableExist(hdb, L"metadata") != 1)
      return false;
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT var_value FROM metadata WHERE var_name=?");
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
   bool found = false;
   db_result_t *result = DBSelectPrepared(stmt);
   if (result != nullptr)
   {
      if (DBGetNumRows(result) > 0)
      {
         DBGetField(result, 0, 0, buffer, size);
         found = true;
      }
      DBFreeResult(result);
   }
   DBFreeStatement(stmt);
   return found;
}

int DBGetSyntax(db_handle_t *hdb, const wchar_t *fallback)
{
   wchar_t name[64];
   // The name stored in the database wins over the fallback, and the driver's default comes last.
   // A stored name that is not recognised gives DB_SYNTAX_UNKNOWN; the fallback is not tried then.
   if (ReadMetadata(hdb, L"Syntax", name, countof(name)))
      return SyntaxFromName(name);
   if (fallback != nullptr && *fallback != 0)
      return SyntaxFromName(fallback);
   return hdb->driver->calls->defaultSyntax;
}

static bool ReadMetadataInt(db_handle_t *hdb, const wchar_t *name, int32_t *value)
{
   wchar_t text[32];
   if (!ReadMetadata(hdb, name, text, countof(text)))
      return false;
   wchar_t *end;
   long parsed = wcstol(text, &end, 10);
   // No digits at all, as in "abc" or an empty text, counts as no value. Trailing text is ignored:
   // "35x" gives 35.
   if (end == text)
      return false;
   *value = static_cast<int32_t>(parsed);
   return true;
}

bool DBGetSchemaVersion(db_handle_t *hdb, int32_t *major, int32_t *minor)
{
   // The minor version is read only after the major one succeeded, so on false major may already
   // be set.
   return ReadMetadataInt(hdb, L"SchemaVersionMajor", major) && ReadMetadataInt(hdb, L"SchemaVersionMinor", minor);
}
