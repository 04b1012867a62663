// An asset in client messages and JSON: its link, its last change and its properties beside the
// object's common fields, and its status, which is always normal.
#include "ovcore-business-asset.h"
#include "ovcore-business-assets.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovunicode.h>

#include <jansson.h>

// Adds the asset's own fields after the base class has written the common ones, for a message and
// for JSON alike. The JSON methods take the mutex themselves and share propertiesToJsonLocked,
// whereas fillMessageLocked takes no lock and leaves that to its caller.
void Asset::fillMessageLocked(OVCPMessage *msg, uint32_t userId)
{
   NetObj::fillMessageLocked(msg, userId);
   msg->setField(VID_NEW_ASSET_LINKED_OBJECT_ID, m_linkedObjectId);
   msg->setField(VID_SERIAL_NUMBER, m_linkedComponentId);
   msg->setField(VID_LAST_UPDATE_TIMESTAMP, static_cast<int64_t>(m_lastUpdateTimestamp));
   msg->setField(VID_LAST_UPDATE_UID, m_lastUpdateUserId);
   m_properties.fillMessage(msg, VID_ASSET_PROPERTIES_BASE, VID_NUM_ASSET_PROPERTIES);
}

json_t *Asset::toJson(uint32_t flags)
{
   json_t *json = NetObj::toJson(flags);
   // Taken only after the base call returns, so this method does not hold the mutex while the
   // common part is built.
   LockGuard guard(m_mutex);
   json_object_set_new(json, "linkedObjectId", json_integer(m_linkedObjectId));
   json_object_set_new(json, "componentSerial", json_string_w(m_linkedComponentId.cstr()));
   json_object_set_new(json, "lastUpdateTimestamp", json_integer(static_cast<json_int_t>(m_lastUpdateTimestamp)));
   json_object_set_new(json, "lastUpdateUserId", json_integer(m_lastUpdateUserId));
   json_object_set_new(json, "properties", propertiesToJsonLocked());
   return json;
}

json_t *Asset::getPropertiesAsJson() const
{
   LockGuard guard(m_mutex);
   return propertiesToJsonLocked();
}

// The caller must hold m_mutex, and it owns the returned JSON object.
json_t *Asset::propertiesToJsonLocked() const
{
   json_t *properties = json_object();
   for (auto property : m_properties)
   {
      char *key = UTF8StringFromWideString(property.key);
      json_object_set_new(properties, key, json_string_w(property.value));
      // Jansson keeps its own copy of the key, so the converted one can be freed at once.
      MemFree(key);
   }
   return properties;
}

void Asset::calculateCompoundStatus(bool)
{
   setCompoundStatus(STATUS_NORMAL);
}

void Asset::prepareForDeletion()
{
   NetObj::prepareForDeletion();
   // Lets go of the linked object, which would otherwise go on naming an asset that is being
   // deleted.
   UnlinkAsset(this, nullptr);
}
