// The functions and skills an administrator disabled, kept in table
// ai_disabled_items and mirrored in memory; the table is written first, so
// memory never holds a change the database refused.
#include "ai-debug-tags.h"
#include "ovcore-ai-functions.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovunicode.h>

namespace
{
WritePreferringRWLock s_lock;
std::unordered_set<std::string> s_disabledSkills;
std::unordered_set<std::string> s_disabledFunctions;

std::unordered_set<std::string> *SetOf(char type)
{
   return (type == 'F') ? &s_disabledFunctions : (type == 'S') ? &s_disabledSkills : nullptr;
}

bool ExecuteItemStatement(const wchar_t *query, char type, const char *name)
{
   wchar_t typeText[2] = {static_cast<wchar_t>(type), 0};
   wchar_t *wideName = WideStringFromUTF8String(name);
   if (wcslen(wideName) > 127)
      wideName[127] = 0;
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement = DBPrepare(hdb, query);
   bool success = false;
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_VARCHAR, typeText, DB_BIND_STATIC);
      DBBind(statement, 2, DB_SQLTYPE_VARCHAR, wideName, DB_BIND_STATIC);
      success = DBExecute(statement);
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
   MemFree(wideName);
   return success;
}

const wchar_t *ItemKind(char type)
{
   return (type == 'S') ? L"skill" : L"function";
}
} // namespace

bool LoadAIDisabledItems()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = DBSelect(hdb, L"SELECT item_type,item_name FROM ai_disabled_items");
   if (result == nullptr)
   {
      DBConnectionPoolReleaseConnection(hdb);
      return false;
   }
   std::unordered_set<std::string> skills, functions;
   int count = DBGetNumRows(result);
   for (int i = 0; i < count; i++)
   {
      char type[2], name[128];
      DBGetFieldUTF8(result, i, 0, type, sizeof(type));
      DBGetFieldUTF8(result, i, 1, name, sizeof(name));
      if (type[0] == 'F')
         functions.insert(name);
      else if (type[0] == 'S')
         skills.insert(name);
   }
   DBFreeResult(result);
   DBConnectionPoolReleaseConnection(hdb);

   s_lock.writeLock();
   s_disabledSkills.swap(skills);
   s_disabledFunctions.swap(functions);
   s_lock.unlock();
   ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 3, L"AI disabled lists loaded: %d skills, %d functions", static_cast<int>(s_disabledSkills.size()),
                   static_cast<int>(s_disabledFunctions.size()));
   return true;
}

namespace
{
bool ChangeDisabledItem(char type, const char *name, bool disable)
{
   const wchar_t *query = disable ? L"INSERT INTO ai_disabled_items (item_type,item_name) VALUES (?,?)"
                                  : L"DELETE FROM ai_disabled_items WHERE item_type=? AND item_name=?";
   if (!ExecuteItemStatement(query, type, name))
      return false;
   s_lock.writeLock();
   std::unordered_set<std::string> *set = SetOf(type);
   if ((set != nullptr) && disable)
      set->insert(name);
   else if (set != nullptr)
      set->erase(name);
   s_lock.unlock();
   ovlog_debug_tag(AI_ASSISTANT_DEBUG_TAG, 4, L"AI %ls \"%hs\" %ls disabled list", ItemKind(type), name, disable ? L"added to" : L"removed from");
   return true;
}
} // namespace

bool AddAIDisabledItem(char type, const char *name)
{
   return ChangeDisabledItem(type, name, true);
}

bool RemoveAIDisabledItem(char type, const char *name)
{
   return ChangeDisabledItem(type, name, false);
}

std::unordered_set<std::string> GetAIDisabledSkills()
{
   s_lock.readLock();
   std::unordered_set<std::string> copy = s_disabledSkills;
   s_lock.unlock();
   return copy;
}

std::unordered_set<std::string> GetAIDisabledFunctions()
{
   s_lock.readLock();
   std::unordered_set<std::string> copy = s_disabledFunctions;
   s_lock.unlock();
   return copy;
}

bool IsAISkillDisabled(const std::string &name)
{
   s_lock.readLock();
   bool disabled = s_disabledSkills.count(name) != 0;
   s_lock.unlock();
   return disabled;
}

bool IsAIFunctionDisabled(const std::string &name)
{
   s_lock.readLock();
   bool disabled = s_disabledFunctions.count(name) != 0;
   s_lock.unlock();
   return disabled;
}
