// The schema version rows of table metadata as the upgrade steps write them:
// the version itself, and per major version left behind the minor it had
// reached ("SchemaVersionLevel.<major>"), so that a change back-ported into
// several majors is made by the first step that meets it.
#include "dbmgr.h"
#include <ovdbmgr.h>
#include <climits>
#include <cwchar>

#define LEVEL_PREFIX L"SchemaVersionLevel."

static bool WriteLevelRow(int32_t major, int32_t level)
{
   wchar_t name[64];
   swprintf(name, 64, LEVEL_PREFIX L"%d", major);
   if (IsDatabaseRecordExist(g_dbHandle, L"metadata", L"var_name", name))
      return SQLQueryFormatted(L"UPDATE metadata SET var_value='%d' WHERE var_name='%ls'", level, name);
   return SQLQueryFormatted(L"INSERT INTO metadata (var_name,var_value) VALUES ('%ls','%d')", name, level);
}

bool SetMajorSchemaVersion(int32_t nextMajor, int32_t nextMinor)
{
   int32_t major, minor;
   if (!DBGetSchemaVersion(g_dbHandle, &major, &minor))
      return false;
   return WriteLevelRow(major, minor) &&
          SQLQueryFormatted(L"UPDATE metadata SET var_value='%d' WHERE var_name='SchemaVersionMajor'", nextMajor) &&
          SQLQueryFormatted(L"UPDATE metadata SET var_value='%d' WHERE var_name='SchemaVersionMinor'", nextMinor);
}

bool SetMinorSchemaVersion(int32_t nextMinor)
{
   return SQLQueryFormatted(L"UPDATE metadata SET var_value='%d' WHERE var_name='SchemaVersionMinor'", nextMinor);
}

// A database that has a level row of a later major only has passed through
// this one completely; without any level row nothing of it is done.
int32_t GetSchemaLevelForMajorVersion(int32_t major)
{
   wchar_t name[64];
   swprintf(name, 64, LEVEL_PREFIX L"%d", major);
   int32_t level = DBMgrMetaDataReadInt32(name, -1);
   if (level != -1)
      return level;

   db_result_t *result = SQLSelect(L"SELECT var_name FROM metadata WHERE var_name LIKE 'SchemaVersionLevel.%'");
   if (result == nullptr)
      return -1;
   int32_t latest = 0;
   for (int row = 0; row < DBGetNumRows(result); row++)
   {
      wchar_t rowName[64];
      DBGetField(result, row, 0, rowName, 64);
      latest = std::max(latest, static_cast<int32_t>(wcstol(rowName + wcslen(LEVEL_PREFIX), nullptr, 10)));
   }
   DBFreeResult(result);
   return (latest > major) ? INT_MAX : -1;
}

bool SetSchemaLevelForMajorVersion(int32_t major, int32_t level)
{
   return WriteLevelRow(major, level);
}
