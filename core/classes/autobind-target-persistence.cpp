// The owner's row of "auto_bind_target": both sources (null for an empty
// slot) and the flag word.
#include "ovcore-classes-autobind.h"

#include "ovcore-kernel-db-merge.h"
#include "ovcore-objects-netobj.h"

#include <ovdb.h>

static const wchar_t *const s_autoBindColumns[] = {L"bind_filter_1", L"bind_filter_2", L"flags", nullptr};

bool AutoBindTarget::loadFromDatabase(db_handle_t *hdb, uint32_t id)
{
   db_result_t *result = SelectOnObject(hdb, id, L"SELECT bind_filter_1,bind_filter_2,flags FROM auto_bind_target WHERE object_id=?");
   if (result == nullptr)
      return false;
   if (DBGetNumRows(result) > 0)
   {
      for (int i = 0; i < AUTOBIND_FILTER_COUNT; i++)
         setAutoBindFilter(i, DBIsNull(result, 0, i) ? nullptr : DBGetFieldAsString(result, 0, i).cstr());
      setAutoBindFlags(DBGetFieldUInt32(result, 0, 2));
   }
   DBFreeResult(result);
   return true;
}

bool AutoBindTarget::saveToDatabase(db_handle_t *hdb) const
{
   DBStatementOwner statement = DBPrepareMerge(hdb, L"auto_bind_target", L"object_id", m_owner->getId(), s_autoBindColumns);
   if (statement == nullptr)
      return false;
   bool success;
   {
      LockGuard guard(m_lock);
      for (int i = 0; i < AUTOBIND_FILTER_COUNT; i++)
      {
         const String *source = m_filters[i].source.get();
         DBBind(statement.get(), i + 1, DB_SQLTYPE_TEXT, (source != nullptr) ? source->cstr() : nullptr, DB_BIND_STATIC);
      }
      DBBind(statement.get(), 3, DB_SQLTYPE_INTEGER, m_flags.load());
      DBBind(statement.get(), 4, DB_SQLTYPE_INTEGER, m_owner->getId());
      success = DBExecute(statement.get());
   }
   return success;
}

bool AutoBindTarget::deleteFromDatabase(db_handle_t *hdb) const
{
   return ExecuteQueryOnObject(hdb, m_owner->getId(), L"DELETE FROM auto_bind_target WHERE object_id=?");
}
