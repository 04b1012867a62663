// An object's access list in JSON: its form for clients, and its replacement from a document that
// is refused whole when any part of it is malformed.
#include "ovcore-objects-netobj.h"

#include <ovjson.h>
#include <ovrcc.h>

// Converts an object's access settings to JSON and replaces them from JSON. The replacement checks
// the whole document before taking the object's mutex, so a refused one changes nothing. After a
// change it empties the subtree's cached rights, tells the clients and marks the object modified.
// The JSON returned for clients is a new reference that the caller must release.
json_t *NetObj::accessListToJson() const
{
   LockGuard lock(m_mutex);
   json_t *root = json_object();
   json_object_set_new(root, "inheritAccessRights", json_boolean(m_inheritAccessRights));
   json_object_set_new(root, "accessList", m_accessList.toJson());
   return root;
}

static bool IsValidAccessListElement(json_t *element)
{
   return json_is_object(element) && json_is_integer(json_object_get(element, "userId")) &&
          json_is_integer(json_object_get(element, "access"));
}

static bool IsValidAccessListDocument(json_t *data)
{
   if (!json_is_object(data))
      return false;

   // A missing key is accepted and keeps the current setting, but an explicit JSON null is a value
   // of the wrong type and is refused.
   json_t *inherit = json_object_get(data, "inheritAccessRights");
   if (inherit != nullptr && !json_is_boolean(inherit))
      return false;

   json_t *accessList = json_object_get(data, "accessList");
   if (accessList == nullptr)
      return true;
   if (!json_is_array(accessList))
      return false;
   size_t index;
   json_t *element;
   json_array_foreach(accessList, index, element)
   {
      if (!IsValidAccessListElement(element))
         return false;
   }
   return true;
}

// An empty object is valid: it alters neither setting, yet the caches are still cleared and the
// clients notified.
uint32_t NetObj::updateAccessListFromJson(json_t *data)
{
   if (!IsValidAccessListDocument(data))
      return RCC_INVALID_ARGUMENT;

   m_mutex.lock();
   json_t *inherit = json_object_get(data, "inheritAccessRights");
   if (inherit != nullptr)
      m_inheritAccessRights = json_is_true(inherit);
   json_t *accessList = json_object_get(data, "accessList");
   if (accessList != nullptr)
      m_accessList.updateFromJson(accessList);
   // Released before the subtree is walked and the clients are notified.
   m_mutex.unlock();

   // Must come before the notification, since walkUserRights would otherwise answer from rights
   // cached under the old list.
   clearInheritedAccessCache();
   notifyClientsOnAccessChange();
   setModified(CHANGE_ACCESS_LIST);
   return RCC_SUCCESS;
}
