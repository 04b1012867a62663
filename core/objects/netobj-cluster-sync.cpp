// A high-availability standby follows the active node through the database:
// an object that changed there is unlinked, or reloaded in place.
#include "ovcore-objects-netobj.h"

#include <ovdb.h>

// Each list is taken whole under its writer lock and the linked objects are
// called after it is released, so their list locks are never taken while
// this object holds one of its own (the lock order of the base object).
void NetObj::detachForClusterSync(bool markDeleted)
{
   for (const std::shared_ptr<NObject> &child : takeList(&childList, &childListLock))
      child->deleteParentReference(id);
   for (const std::shared_ptr<NObject> &parent : takeList(&parentList, &parentListLock))
      parent->deleteChildReference(id);
   if (markDeleted)
   {
      LockGuard lock(m_mutex);
      m_isDeleted = true;
   }
}

static void CollectUserId(uint32_t userId, uint64_t, void *context)
{
   static_cast<IntegerArray<uint32_t> *>(context)->add(userId);
}

static bool IsNameInResult(db_result_t *result, const wchar_t *name)
{
   int count = DBGetNumRows(result);
   wchar_t stored[128];
   for (int i = 0; i < count; i++)
      if (!wcscmp(DBGetField(result, i, 0, stored, 128), name))
         return true;
   return false;
}

// Attributes gone from the database are deleted, the stored ones set over
// what the object holds (bit 1 of the stored flags is the inheritable flag).
bool NetObj::resyncCustomAttributes(db_handle_t *hdb, db_statement_t **preparedStatements)
{
   db_result_t *result = selectCustomAttributes(hdb, preparedStatements);
   if (result == nullptr)
      return false;
   std::unique_ptr<StringMap> current(getCustomAttributes(static_cast<const wchar_t *>(nullptr)));
   for (KeyValuePair<const wchar_t> attribute : *current)
      if (!IsNameInResult(result, attribute.key))
         deleteCustomAttribute(attribute.key);
   int count = DBGetNumRows(result);
   for (int i = 0; i < count; i++)
   {
      wchar_t attributeName[128];
      DBGetField(result, i, 0, attributeName, 128);
      StateChange inheritable = (DBGetFieldUInt32(result, i, 2) & CAF_INHERITABLE) ? StateChange::SET : StateChange::CLEAR;
      setCustomAttribute(attributeName, DBGetFieldAsSharedString(result, i, 1), 0, inheritable);
   }
   DBFreeResult(result);
   return true;
}

bool NetObj::resyncCommonDataForClusterSync(db_handle_t *hdb, db_statement_t **preparedStatements)
{
   if (!resyncCustomAttributes(hdb, preparedStatements))
      return false;

   // The lists with locks of their own are emptied under those, one at a time.
   m_mutex.lock();
   m_dashboards.clear();
   m_urls.clear();
   delete m_trustedObjects;
   m_trustedObjects = nullptr;
   m_mutex.unlock();
   m_responsibleUsersLock.lock();
   delete m_responsibleUsers;
   m_responsibleUsers = nullptr;
   m_responsibleUsersLock.unlock();
   m_portStopListLock.lock();
   delete m_portStopList;
   m_portStopList = nullptr;
   m_portStopListLock.unlock();

   if (!loadCommonProperties(hdb, preparedStatements, true))
      return false;

   IntegerArray<uint32_t> users;
   m_accessList.enumerateElements(CollectUserId, &users);
   for (int i = 0; i < users.size(); i++)
      m_accessList.deleteElement(users.get(i));
   m_accessList.clearCache();
   bool success = loadACLFromDB(hdb, preparedStatements);
   clearInheritedAccessCache();
   return success;
}
