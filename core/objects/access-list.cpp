// An object's access list: the rights granted to users and groups, apart from them the cached
// rights computed from the parents, and the list in client messages and JSON.
#include "ovcore-objects-access-list.h"
#include "ovcore-objects-user-directory.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>

#include <vector>

// Keeps two lists of ids with rights: m_elements holds the granted entries, m_cache the computed
// rights stored through addElement with cached set. Both are touched only under m_mutex, and the
// static helpers rely on their caller to hold it. Lookups go through FindElement and writes
// through SetElement, which keeps one entry per id. Deleting an entry or loading a whole list also
// empties the cache, since rights computed earlier may no longer hold.
static AccessListElement *FindElement(StructArray<AccessListElement> &elements, uint32_t userId)
{
   for (AccessListElement &element : elements)
      if (element.userId == userId)
         return &element;
   return nullptr;
}

// Casting const away is harmless here: the other overload only searches, and the result is const
// again.
static const AccessListElement *FindElement(const StructArray<AccessListElement> &elements, uint32_t userId)
{
   return FindElement(const_cast<StructArray<AccessListElement> &>(elements), userId);
}

// The user's element with the new rights, appended when there was none; its
// position tells the caller which it was.
static int SetElement(StructArray<AccessListElement> &elements, uint32_t userId, uint64_t rights)
{
   AccessListElement *element = FindElement(elements, userId);
   if (element == nullptr)
      element = elements.add({userId, 0});
   element->rights = rights;
   // An appended entry returns the old size: with 3 entries before the call, the new one gives 3.
   return static_cast<int>(element - elements.begin());
}

bool AccessList::addElement(uint32_t userId, uint64_t rights, bool cached)
{
   LockGuard lock(m_mutex);
   StructArray<AccessListElement> &elements = cached ? m_cache : m_elements;
   const AccessListElement *element = FindElement(elements, userId);
   // False tells the caller that nothing changed, as when the same rights are granted again.
   if (element != nullptr && element->rights == rights)
      return false;
   SetElement(elements, userId, rights);
   return true;
}

bool AccessList::deleteElement(uint32_t userId)
{
   LockGuard lock(m_mutex);
   AccessListElement *element = FindElement(m_elements, userId);
   if (element == nullptr)
      return false;
   m_elements.remove(static_cast<int>(element - m_elements.begin()));
   m_cache.clear();
   return true;
}

void AccessList::clearCache()
{
   LockGuard lock(m_mutex);
   m_cache.clear();
}

void AccessList::enumerateElements(void (*callback)(uint32_t, uint64_t, void *), void *context) const
{
   // The callbacks run over a copy with the mutex free, so they may call back into this list;
   // changes made meanwhile do not show in this pass.
   m_mutex.lock();
   StructArray<AccessListElement> elements = m_elements;
   m_mutex.unlock();
   for (const AccessListElement &element : elements)
      callback(element.userId, element.rights, context);
}

// The user's own entry decides alone, even when it grants less than a group; without one, the
// rights of the user's groups are ORed. An own entry of 0x1 beside a group entry of 0x6 gives 0x1,
// while group entries 0x2 and 0x4 alone give 0x6. With no matching entry it returns false and 0
// rights.
bool AccessList::getUserRights(uint32_t userId, uint64_t *rights) const
{
   *rights = 0;
   std::vector<AccessListElement> groups;
   {
      LockGuard lock(m_mutex);
      const AccessListElement *own = FindElement(m_elements, userId);
      if (own != nullptr)
      {
         *rights = own->rights;
         return true;
      }
      // Group entries are copied out so that IsUserInGroup is called without m_mutex held.
      for (const AccessListElement &element : m_elements)
         if (element.userId & GROUP_FLAG)
            groups.push_back(element);
   }

   bool groupApplied = false;
   for (const AccessListElement &group : groups)
   {
      if (IsUserInGroup(userId, group.userId))
      {
         *rights |= group.rights;
         groupApplied = true;
      }
   }
   return groupApplied;
}

// False means nothing is stored for the user. A stored 0 returns true, so the absence of rights
// can be cached too.
bool AccessList::getCachedUserRights(uint32_t userId, uint64_t *rights) const
{
   LockGuard lock(m_mutex);
   const AccessListElement *cached = FindElement(m_cache, userId);
   if (cached == nullptr)
      return false;
   *rights = cached->rights;
   return true;
}

void AccessList::fillMessage(OVCPMessage *msg) const
{
   LockGuard lock(m_mutex);
   msg->setField(VID_ACL_SIZE, static_cast<int32_t>(m_elements.size()));
   for (int i = 0; i < m_elements.size(); i++)
   {
      const AccessListElement *element = m_elements.get(i);
      msg->setField(VID_ACL_USER_BASE + i, element->userId);
      msg->setField(VID_ACL_BASE + i, element->rights);
   }
}

void AccessList::updateFromMessage(const OVCPMessage &msg)
{
   int32_t count = ReadListCount(msg, VID_ACL_SIZE);
   LockGuard lock(m_mutex);
   // Positions below kept are old entries, and named marks those the message repeats. With 3 old
   // entries and a message naming the second and a new user, position 1 is marked, the new entry
   // lands at 3, and old entries 0 and 2 are removed.
   int kept = m_elements.size();
   std::vector<bool> named(kept, false);
   // The count comes from the client: entries end where the fields end.
   for (int32_t i = 0; i < count && msg.isFieldExist(VID_ACL_USER_BASE + i); i++)
   {
      int index = SetElement(m_elements, msg.getFieldAsUInt32(VID_ACL_USER_BASE + i), msg.getFieldAsUInt64(VID_ACL_BASE + i));
      if (index < kept)
         named[index] = true;
   }
   // Going backwards keeps the positions still to be checked from shifting when an entry is
   // removed.
   for (int i = kept - 1; i >= 0; i--)
      if (!named[i])
         m_elements.remove(i);
   m_cache.clear();
}

json_t *AccessList::toJson() const
{
   json_t *array = json_array();
   LockGuard lock(m_mutex);
   for (const AccessListElement &element : m_elements)
   {
      json_t *entry = json_object();
      json_object_set_new(entry, "userId", json_integer(element.userId));
      json_object_set_new(entry, "access", json_integer(static_cast<json_int_t>(element.rights)));
      json_array_append_new(array, entry);
   }
   return array;
}

// A user given twice would be stored twice, and the acl table refuses that
// row; removing one entry would also leave the other granting rights.
void AccessList::updateFromJson(json_t *array)
{
   LockGuard lock(m_mutex);
   m_elements.clear();
   m_cache.clear();
   size_t index;
   json_t *entry;
   json_array_foreach(array, index, entry)
   {
      SetElement(m_elements, static_cast<uint32_t>(json_object_get_integer_or(entry, "userId", 0)),
                 static_cast<uint64_t>(json_object_get_integer_or(entry, "access", 0)));
   }
}
