// Stored high-water marks of the identifier groups, as hidden rows of the
// configuration table named "IdHighWaterMark.<group>".
#include "id-marks.h"

#include <ovdb.h>

#include <algorithm>
#include <cwchar>
#include <string>

static const wchar_t ID_MARK_PREFIX[] = L"IdHighWaterMark.";

bool ReadIdMarks(db_handle_t *hdb, uint32_t *marks, int groupCount)
{
   db_result_t *result = DBSelect(hdb, L"SELECT var_name,var_value FROM config WHERE var_name LIKE 'IdHighWaterMark.%'");
   if (result == nullptr)
      return false;
   const size_t prefixLength = wcslen(ID_MARK_PREFIX);
   for (int row = 0; row < DBGetNumRows(result); row++)
   {
      wchar_t name[64];
      DBGetField(result, row, 0, name, 64);
      wchar_t *end;
      unsigned long group = wcstoul(name + prefixLength, &end, 10);
      if (*end != 0 || end == name + prefixLength || group >= static_cast<unsigned long>(groupCount))
         continue;
      uint64_t mark = std::min<uint64_t>(DBGetFieldUInt64(result, row, 1), UINT32_MAX);
      marks[group] = std::max(marks[group], static_cast<uint32_t>(mark));
   }
   DBFreeResult(result);
   return true;
}

// The comparison keeps a mark from going down when a server that still
// believes itself active writes after the node that took over. The write is
// a transaction of its own, which on SQLite runs on the connection that all
// write transactions share: that one made every new table itself, whereas a
// pooled connection that was idle through a schema change reads the whole
// schema again first, for seconds at tens of thousands of tables, while the
// ids of the group wait for the mark.
bool StoreIdMark(int group, uint32_t mark)
{
   std::wstring name = ID_MARK_PREFIX + std::to_wstring(group);
   std::wstring value = std::to_wstring(mark);
   return DBRunInTransaction(
       [&](db_handle_t *hdb)
       {
          return DBExecuteBound(hdb,
                                L"INSERT INTO config (var_name,var_value,is_visible,need_server_restart) VALUES (?,?,0,1) "
                                L"ON CONFLICT (var_name) DO UPDATE SET var_value=excluded.var_value "
                                L"WHERE CAST(config.var_value AS BIGINT) < CAST(excluded.var_value AS BIGINT)",
                                [&](db_statement_t *stmt)
                                {
                                   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, name.c_str(), DB_BIND_STATIC);
                                   DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, value.c_str(), DB_BIND_STATIC);
                                });
       });
}
