// Changes of users and groups stored before they are answered. Each runs
// whole in the user database's write turn: copies of what it may touch are
// taken, the change runs, the accounts it touched are written at once, and
// when the database refuses them the copies are put back, so a refused
// change is undone in memory as in the database. A creation is undone the
// same way, its account counted as absent before it.
#include "ovcore-security-ldap.h"
#include "ovcore-security-userdb-objects.h"
#include "ovcore-security-users.h"
#include "userdb-internal.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovrcc.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace
{
// A stored change waits for a busy pool as an object change does; a stop
// ends the wait after this.
constexpr uint32_t IMMEDIATE_WRITE_WAIT_AT_STOP_MS = 5000;

// The account a change names and every group: a change of a user's
// memberships, and a user's deletion, alter the members of groups, which
// are stored with the groups.
class AccountsBefore
{
 public:
   enum class Account
   {
      AS_IT_IS,
      NEW
   };

   AccountsBefore(uint32_t id, Account account) : m_id(id)
   {
      UserDatabaseLock().readLock();
      const UserDatabaseObject *named = FindUserDBObjectLocked(id);
      m_copies[id].reset((account == Account::AS_IT_IS && named != nullptr) ? named->clone() : nullptr);
      for (UserDatabaseObject *object : AllUserDBObjectsLocked())
         if (object->isGroup() && object->getId() != id)
            m_copies[object->getId()].reset(object->clone());
      UserDatabaseLock().unlock();
   }

   std::set<uint32_t> touched() const
   {
      UserDatabaseLock().readLock();
      std::set<uint32_t> ids = touchedLocked();
      UserDatabaseLock().unlock();
      return ids;
   }

   // Clients that were told of the change are told of the undo, and the
   // sessions' rights follow the accounts back.
   void restore()
   {
      UserDatabaseLock().writeLock();
      for (uint32_t id : touchedLocked())
         restoreLocked(id);
      UserDatabaseLock().unlock();
      UpdateAccessRightsOfAllSessions();
   }

 private:
   std::set<uint32_t> touchedLocked() const
   {
      std::set<uint32_t> ids = {m_id};
      for (const auto &[id, copy] : m_copies)
      {
         const Group *group = (id != m_id) ? FindGroupLocked(id) : nullptr;
         if (group != nullptr && group->getMembers() != static_cast<const Group &>(*copy).getMembers())
            ids.insert(id);
      }
      return ids;
   }

   void restoreLocked(uint32_t id)
   {
      const UserDatabaseObject *current = FindUserDBObjectLocked(id);
      bool wasGone = (current == nullptr) || current->isDeleted();
      UserDatabaseObject *copy = m_copies[id].release();
      if (copy == nullptr && current == nullptr)
         return;
      RemoveUserDBObjectLocked(id);
      if (copy == nullptr)
      {
         AnnounceUserDBChange(USERDB_UPDATE_DELETED, id, nullptr);
         return;
      }
      IndexUserDBObjectLocked(copy);
      AnnounceUserDBChange(wasGone ? USERDB_UPDATE_CREATED : USERDB_UPDATE_MODIFIED, id, copy);
   }

   uint32_t m_id;
   std::map<uint32_t, std::unique_ptr<UserDatabaseObject>> m_copies;
};

bool WriteNow(const std::set<uint32_t> &ids)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnectionUnlessStopping(IMMEDIATE_WRITE_WAIT_AT_STOP_MS);
   if (hdb == nullptr)
   {
      ovlog_debug_tag(L"userdb", 4, L"No database connection for an immediate write of the user database");
      return false;
   }
   bool committed = WriteUserDatabaseObjectsInTurn(hdb, ids);
   DBConnectionPoolReleaseConnection(hdb);
   return committed;
}

uint32_t KeepIfStored(AccountsBefore &before)
{
   if (WriteNow(before.touched()))
      return RCC_SUCCESS;
   before.restore();
   return RCC_DB_FAILURE;
}
} // namespace

uint32_t StoreUserDatabaseChange(uint32_t id, const std::function<uint32_t()> &change)
{
   std::lock_guard<std::mutex> turn(UserDatabaseWriteTurn());
   AccountsBefore before(id, AccountsBefore::Account::AS_IT_IS);
   uint32_t rcc = change();
   return (rcc == RCC_SUCCESS) ? KeepIfStored(before) : rcc;
}

uint32_t CreateUserDatabaseObjectStored(const wchar_t *name, bool isGroup, const std::function<uint32_t(uint32_t id)> &properties,
                                        uint32_t *id)
{
   std::lock_guard<std::mutex> turn(UserDatabaseWriteTurn());
   uint32_t rcc = CreateNewUser(name, isGroup, id);
   if (rcc != RCC_SUCCESS)
      return rcc;
   AccountsBefore before(*id, AccountsBefore::Account::NEW);
   rcc = properties ? properties(*id) : RCC_SUCCESS;
   if (rcc == RCC_SUCCESS)
      return KeepIfStored(before);
   before.restore();
   return rcc;
}

uint32_t DeleteUserDatabaseObjectStored(uint32_t id)
{
   std::unique_lock<std::mutex> turn(UserDatabaseWriteTurn());
   AccountsBefore before(id, AccountsBefore::Account::AS_IT_IS);
   MarkUserDBObjectDeleted(id);
   uint32_t rcc = KeepIfStored(before);
   turn.unlock();
   if (rcc != RCC_SUCCESS)
      return rcc;
   CleanUpForDeletedUserDBObject(id);
   if (id & GROUP_FLAG)
      UpdateAccessRightsOfAllSessions();
   return RCC_SUCCESS;
}
