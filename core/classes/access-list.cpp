#include "ovcore-access-list.h"
#include "ovcore-security-users.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>

static AccessListElement *FindElement(StructArray<AccessListElement> &elements, uint32_t userId)
{
   for (AccessListElement &element : elements)
      if (element.userId == userId)
         return &element;
   return nullptr;
}

static const AccessListElement *FindElement(const StructArray<AccessListElement> &elements, uint32_t userId)
{
   return FindElement(const_cast<StructArray<AccessListElement> &>(elements), userId);
}

bool AccessList::addElement(uint32_t userId, uint64_t rights, bool cached)
{
   LockGuard lock(m_mutex);
   StructArray<AccessListElement> &elements = cached ? m_cache : m_elements;
   AccessListElement *element = FindElement(elements, userId);
   if (element != nullptr && element->rights == rights)
      return false;
   if (element != nullptr)
      element->rights = rights;
   else
      elements.add({userId, rights});
   if (!cached)
      m_cache.clear();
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

void AccessList::replaceElements(StructArray<AccessListElement> &&elements)
{
   LockGuard lock(m_mutex);
   m_elements = std::move(elements);
   m_cache.clear();
}

void AccessList::enumerateElements(void (*callback)(uint32_t, uint64_t, void *), void *context) const
{
   m_mutex.lock();
   StructArray<AccessListElement> elements = m_elements;
   m_mutex.unlock();
   for (const AccessListElement &element : elements)
      callback(element.userId, element.rights, context);
}

bool AccessList::getUserRights(uint32_t userId, uint64_t *rights) const
{
   LockGuard lock(m_mutex);
   const AccessListElement *own = FindElement(m_elements, userId);
   if (own != nullptr)
   {
      *rights = own->rights;
      return true;
   }

   bool groupApplied = false;
   *rights = 0;
   for (const AccessListElement &element : m_elements)
   {
      if ((element.userId & GROUP_FLAG) && CheckUserMembership(userId, element.userId))
      {
         *rights |= element.rights;
         groupApplied = true;
      }
   }
   return groupApplied;
}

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
   msg->setField(VID_ACL_SIZE, static_cast<uint32_t>(m_elements.size()));
   uint32_t fieldId = VID_ACL_BASE;
   for (const AccessListElement &element : m_elements)
   {
      msg->setField(fieldId++, element.userId);
      msg->setField(fieldId++, element.rights);
   }
}

void AccessList::updateFromMessage(const OVCPMessage &msg)
{
   StructArray<AccessListElement> elements;
   uint32_t count = msg.getFieldAsUInt32(VID_ACL_SIZE);
   uint32_t fieldId = VID_ACL_BASE;
   // The count comes from the client: entries end where the fields end.
   for (uint32_t i = 0; i < count && msg.isFieldExist(fieldId); i++, fieldId += 2)
      elements.add({msg.getFieldAsUInt32(fieldId), msg.getFieldAsUInt64(fieldId + 1)});
   replaceElements(std::move(elements));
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

void AccessList::updateFromJson(json_t *array)
{
   StructArray<AccessListElement> elements;
   size_t index;
   json_t *entry;
   json_array_foreach(array, index, entry)
   {
      json_t *userId = json_object_get(entry, "userId");
      json_t *access = json_object_get(entry, "access");
      if (json_is_integer(userId) && json_is_integer(access))
         elements.add({static_cast<uint32_t>(json_integer_value(userId)), static_cast<uint64_t>(json_integer_value(access))});
   }
   replaceElements(std::move(elements));
}
