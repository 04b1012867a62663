// The persistent storage that notification channel drivers keep their entries in: rows of
// `nc_persistent_storage` under the channel's name, which follows a rename.
#include "notification-channel.h"

#include "ovcore-kernel-db-merge.h"
#include "../kernel/pooled-connection.h"

#include <ovdb.h>
#include <ovmutex.h>

namespace
{
// A channel's entries in nc_persistent_storage. Each call takes a pooled
// connection of its own; database errors show only as the null or lost
// results the interface allows.
class NCDriverServerStorageManager : public NCDriverStorageManager
{
   // Guards m_channelName, which rename() can replace while another thread is in get() or set().
   // It is mutable so that the const channelName() can take it.
   mutable Mutex m_nameLock;
   String m_channelName;

   // Hands out a copy, so the lock is held just for the copying and not during a database call. A
   // call that already has its copy finishes under the old name if a rename comes in between.
   String channelName() const
   {
      LockGuard lock(m_nameLock);
      return m_channelName;
   }

 public:
   explicit NCDriverServerStorageManager(const wchar_t *channelName) { rename(channelName); }

   void rename(const wchar_t *channelName)
   {
      LockGuard lock(m_nameLock);
      // Cut to the length NotificationChannel keeps of its own name, so a 70-character name is
      // reduced to the same first 63 characters in both places.
      m_channelName = String(channelName).substring(0, NC_NAME_LENGTH);
   }

   char *get(const char *name) override;
   void getAll(std::function<void(const char *name, const char *value)> callback) override;
   void set(const char *name, const char *value) override;
   void clear(const char *name) override;
};

// The result is a new UTF-8 string that the caller releases with MemFree, as getAll() does with
// its fields. Null stands for a missing entry as well as for a failed prepare or select.
char *NCDriverServerStorageManager::get(const char *name)
{
   String channel = channelName();
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   char *value = nullptr;
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT entry_value FROM nc_persistent_storage WHERE channel_name=? AND entry_name=?");
   if (stmt != nullptr)
   {
      // Both buffers are bound as static and have to stay valid until the statement has run:
      // channel is a local of this call, name belongs to the caller.
      DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, channel, DB_BIND_STATIC);
      DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, DB_CTYPE_UTF8_STRING, const_cast<char *>(name), DB_BIND_STATIC);
      db_result_t *result = DBSelectPrepared(stmt);
      if (result != nullptr)
      {
         if (DBGetNumRows(result) > 0)
            value = DBGetFieldUTF8(result, 0, 0, nullptr, 0);
         DBFreeResult(result);
      }
      DBFreeStatement(stmt);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return value;
}

// The callback runs while the result set and the connection are still held, so a callback that
// uses the storage again takes a second connection from the pool.
void NCDriverServerStorageManager::getAll(std::function<void(const char *name, const char *value)> callback)
{
   String channel = channelName();
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT entry_name,entry_value FROM nc_persistent_storage WHERE channel_name=?");
   if (stmt != nullptr)
   {
      DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, channel, DB_BIND_STATIC);
      db_result_t *result = DBSelectPrepared(stmt);
      if (result != nullptr)
      {
         int count = DBGetNumRows(result);
         for (int i = 0; i < count; i++)
         {
            char *name = DBGetFieldUTF8(result, i, 0, nullptr, 0);
            char *value = DBGetFieldUTF8(result, i, 1, nullptr, 0);
            // A row with either field null is passed over. The strings are released right after
            // the callback returns, so it has to copy what it wants to keep.
            if (name != nullptr && value != nullptr)
               callback(name, value);
            MemFree(name);
            MemFree(value);
         }
         DBFreeResult(result);
      }
      DBFreeStatement(stmt);
   }
   DBConnectionPoolReleaseConnection(hdb);
}

// One statement, so two first writes of a name from different threads
// leave one row.
void NCDriverServerStorageManager::set(const char *name, const char *value)
{
   static const wchar_t *const columns[] = {L"entry_value", nullptr};
   String channel = channelName();
   // Declared before the statement because C++ destroys locals in reverse order: the statement
   // goes first, then the connection returns to its pool.
   PooledConnection hdb;
   DBStatementOwner stmt = DBPrepareMerge(hdb, L"nc_persistent_storage", L"channel_name,entry_name", 0u, columns);
   if (stmt != nullptr)
   {
      // The parameter order differs from get(): the value comes first, followed by the two key
      // columns.
      DBBind(stmt.get(), 1, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, const_cast<char *>(value), DB_BIND_STATIC);
      DBBind(stmt.get(), 2, DB_SQLTYPE_VARCHAR, channel, DB_BIND_STATIC);
      DBBind(stmt.get(), 3, DB_SQLTYPE_VARCHAR, DB_CTYPE_UTF8_STRING, const_cast<char *>(name), DB_BIND_STATIC);
      DBExecute(stmt.get());
   }
}

void NCDriverServerStorageManager::clear(const char *name)
{
   String channel = channelName();
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *stmt = DBPrepare(hdb, L"DELETE FROM nc_persistent_storage WHERE channel_name=? AND entry_name=?");
   if (stmt != nullptr)
   {
      DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, channel, DB_BIND_STATIC);
      DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, DB_CTYPE_UTF8_STRING, const_cast<char *>(name), DB_BIND_STATIC);
      DBExecute(stmt);
      DBFreeStatement(stmt);
   }
   DBConnectionPoolReleaseConnection(hdb);
}
} // namespace

NCDriverStorageManager *CreateNCDriverStorageManager(const wchar_t *channelName)
{
   return new NCDriverServerStorageManager(channelName);
}

void DestroyNCDriverStorageManager(NCDriverStorageManager *storageManager)
{
   // For a manager that was not given to a channel; NotificationChannel deletes its own manager in
   // its destructor.
   delete storageManager;
}

void RenameNCDriverStorageManager(NCDriverStorageManager *storageManager, const wchar_t *newName)
{
   // The cast is unchecked, so the manager must come from CreateNCDriverStorageManager; another
   // implementation of the interface here would be undefined behaviour.
   static_cast<NCDriverServerStorageManager *>(storageManager)->rename(newName);
}
