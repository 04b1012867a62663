// Event templates, event processing policy rules and library scripts added
// by upgrade steps.
#include "dbmgr-internal.h"

// A null guid leaves the guid column out of the insert altogether, so that form also fits an
// event_cfg table without the column. The formats put no quotes around the text values, so each
// one has to pass through DBPrepareString first, which supplies them.
bool CreateEventTemplate(int32_t code, const wchar_t *name, int32_t severity, int32_t flags, const wchar_t *guid, const wchar_t *message,
                         const wchar_t *description)
{
   String quotedName = DBPrepareString(g_dbHandle, name);
   String quotedMessage = DBPrepareString(g_dbHandle, message);
   String quotedDescription = DBPrepareString(g_dbHandle, description);
   String query;
   if (guid != nullptr)
      query = String::format(L"INSERT INTO event_cfg (event_code,event_name,severity,flags,message,description,guid) VALUES (%d,%ls,%d,%d,%ls,%ls,%ls)",
                             code, quotedName.cstr(), severity, flags, quotedMessage.cstr(), quotedDescription.cstr(),
                             DBPrepareString(g_dbHandle, guid).cstr());
   else
      query = String::format(L"INSERT INTO event_cfg (event_code,event_name,severity,flags,message,description) VALUES (%d,%ls,%d,%d,%ls,%ls)", code,
                             quotedName.cstr(), severity, flags, quotedMessage.cstr(), quotedDescription.cstr());
   return SQLQuery(query, false);
}

// A rule that lists either code is enough for true. A failed query also gives false, so false
// alone does not prove that both codes are free.
bool IsEventPairInUse(uint32_t code1, uint32_t code2)
{
   db_result_t *result = SQLSelect(String::format(L"SELECT count(*) FROM policy_event_list WHERE event_code=%d OR event_code=%d", code1, code2));
   if (result == nullptr)
      return false;
   // count(*) without GROUP BY gives exactly one row, even for an empty table, so field 0,0 can be
   // read without checking the row count.
   bool inUse = DBGetFieldInt32(result, 0, 0) > 0;
   DBFreeResult(result);
   return inUse;
}

// The id is one above the highest in use, so gaps below are not filled: rules 1, 2 and 41 give 42.
// Nothing is reserved; two calls with no insert between them return the same id.
uint32_t NextFreeEPPruleID()
{
   db_result_t *result = SQLSelect(L"SELECT max(rule_id) FROM event_policy");
   if (result == nullptr)
      return 1;
   uint32_t id = (DBGetNumRows(result) > 0) ? DBGetFieldUInt32(result, 0, 0) + 1 : 1;
   DBFreeResult(result);
   return id;
}

// Rules are named by GUID here because the numeric rule_id can differ between databases; the
// lookup turns the GUID into the id that policy_event_list stores. Existing pairs are not looked
// for, so a repeated call sends the same insert again.
bool AddEventToEPPRule(const wchar_t *ruleGuid, uint32_t eventCode)
{
   db_result_t *result =
      SQLSelect(String::format(L"SELECT rule_id FROM event_policy WHERE rule_guid=%ls", DBPrepareString(g_dbHandle, ruleGuid).cstr()));
   if (result == nullptr)
      return false;
   bool success = true;
   if (DBGetNumRows(result) > 0)
      success = SQLQueryFormatted(L"INSERT INTO policy_event_list (rule_id,event_code) VALUES (%d,%d)", DBGetFieldUInt32(result, 0, 0), eventCode);
   // The insert above takes the rule id from this result, so it can be freed only now.
   DBFreeResult(result);
   return success;
}

// The return value tells whether the lookup ran, and the answer itself goes into exists, which is
// written only on success. Callers must check the return value first.
static bool IsLibraryScriptExist(uint32_t id, const wchar_t *name, bool *exists)
{
   db_result_t *result = SQLSelect(
      String::format(L"SELECT script_id FROM script_library WHERE script_id=%d OR script_name=%ls", id, DBPrepareString(g_dbHandle, name).cstr()));
   if (result == nullptr)
      return false;
   *exists = DBGetNumRows(result) > 0;
   DBFreeResult(result);
   return true;
}

// A match on either key counts as present: a script stored as id 10 with name A blocks a new id 10
// under another name as well as a new id that uses the name A. The stored code is then left as it
// is, even if it differs from the given one.
bool CreateLibraryScript(uint32_t id, const wchar_t *guid, const wchar_t *name, const wchar_t *code)
{
   bool exists;
   if (!IsLibraryScriptExist(id, name, &exists))
      return false;
   if (exists)
      return true;

   // The number of placeholders follows guid, four with it and three without, and the binds below
   // must make the same choice.
   db_statement_t *statement =
      SQLPrepare((guid != nullptr) ? L"INSERT INTO script_library (script_id,guid,script_name,script_code) VALUES (?,?,?,?)"
                                              : L"INSERT INTO script_library (script_id,script_name,script_code) VALUES (?,?,?)");
   if (statement == nullptr)
      return false;
   // Counting positions keeps the later binds right in both forms: name and code land on 3 and 4
   // with a guid, on 2 and 3 without.
   int pos = 1;
   DBBind(statement, pos++, DB_SQLTYPE_INTEGER, id);
   if (guid != nullptr)
      DBBind(statement, pos++, DB_SQLTYPE_VARCHAR, guid, DB_BIND_STATIC);
   DBBind(statement, pos++, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC);
   DBBind(statement, pos++, DB_SQLTYPE_TEXT, code, DB_BIND_STATIC);
   bool success = SQLExecute(statement);
   DBFreeStatement(statement);
   return success;
}
