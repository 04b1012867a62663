// The JSON form of an object's common part; object classes add their own
// members after it. Each group of members is read under the lock that
// guards it, one group at a time.
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-pollable.h"
#include "ovcore-objects-module-data.h"

#include <ovjson.h>
#include <ovtext.h>
#include <ovtimezone.h>
#include <ovunicode.h>

// Asks for attributes whose names begin with a single "$".
static constexpr uint32_t JSON_SYSTEM_ATTRIBUTES = 0x02;

// A zero timestamp stands for "not set" and becomes JSON null, so a reader of the document never
// sees it as a date in 1970.
static json_t *TimestampToJson(time_t timestamp)
{
   return (timestamp != 0) ? json_string(FormatISO8601Timestamp(timestamp).c_str()) : json_null();
}

// Returns a new reference, which the caller hands over to the object or array it fills.
static json_t *UuidToJson(const uuid &value)
{
   return json_string_w(value.toString());
}

// A count of 0 gives an empty array and never touches values, so a null buffer with no elements is
// accepted. The four values 1, 2, 3, 4 become [1,2,3,4].
template <typename T> static json_t *IntegerArrayToJson(const T *values, int count)
{
   json_t *array = json_array();
   for (int i = 0; i < count; i++)
      json_array_append_new(array, json_integer(values[i]));
   return array;
}

// The caller must pass the lock that guards this very list; nothing here ties the two together.
// Only the ids are copied, so no pointer to a linked object is kept once the lock is released.
static json_t *ObjectIdsToJson(const LinkList &list, WritePreferringRWLock &lock)
{
   json_t *array = json_array();
   lock.readLock();
   for (int i = 0; i < list.size(); i++)
      json_array_append_new(array, json_integer(list.get(i)->getId()));
   lock.unlock();
   return array;
}

// "$$" names are never shown; "$" names only on request.
static bool IsAttributeShown(const wchar_t *name, uint32_t flags)
{
   if (name[0] != L'$')
      return true;
   // Reading name[1] stays within the string, since name[0] is known to be "$" and at worst the
   // terminator follows. With flags 0x02 the name "$a" is shown and "$$a" is not; with flags 0
   // neither is.
   return ((flags & JSON_SYSTEM_ATTRIBUTES) != 0) && (name[1] != L'$');
}

// Takes customAttributeLock, which comes before m_mutex in the lock order, so it must not be
// called with m_mutex held. Attributes left out by the flags leave no trace in the array.
json_t *NetObj::customAttributesToJson(uint32_t flags) const
{
   json_t *array = json_array();
   LightLockGuard lock(customAttributeLock);
   for (KeyValuePair<CustomAttribute> attribute : customAttributes)
      if (IsAttributeShown(attribute.key, flags))
         json_array_append_new(array, attribute.value->toJson(attribute.key));
   return array;
}

// Holds m_mutex from the first member to the last, so values that belong together, such as the
// status and its text, come from the same moment. Anything that needs the attribute lock or the
// list locks belongs in toJson, after this method has returned.
void NetObj::addPropertiesToJson(json_t *json) const
{
   LockGuard lock(m_mutex);
   json_object_set_new(json, "id", json_integer(id));
   json_object_set_new(json, "guid", UuidToJson(guid));
   json_object_set_new(json, "class", json_string(getObjectClassNameA()));
   // Loaded atomically because setModified stores this time without taking m_mutex; the mutex held
   // here does not keep it still.
   json_object_set_new(json, "timestamp", TimestampToJson(m_lastModified.load()));
   json_object_set_new(json, "name", json_string_w(name));
   json_object_set_new(json, "alias", json_string_w(m_alias.load().cstr()));
   json_object_set_new(json, "commentsSource", json_string_w(m_commentsSource.cstr()));
   json_object_set_new(json, "comments", json_string_w(m_comments.cstr()));
   json_object_set_new(json, "status", json_integer(m_status));
   json_object_set_new(json, "statusText", json_string_w(GetStatusAsText(m_status, false)));
   json_object_set_new(json, "statusCalcAlg", json_integer(m_statusCalcAlg));
   json_object_set_new(json, "statusPropAlg", json_integer(m_statusPropAlg));
   json_object_set_new(json, "fixedStatus", json_integer(m_fixedStatus));
   json_object_set_new(json, "statusShift", json_integer(m_statusShift));
   // The translation and the thresholds further down are fixed arrays of four values, the same
   // four that DecodeStatusBytes fills on load.
   json_object_set_new(json, "statusTranslation", IntegerArrayToJson(m_statusTranslation, 4));
   json_object_set_new(json, "statusSingleThreshold", json_integer(m_statusSingleThreshold));
   json_object_set_new(json, "statusThresholds", IntegerArrayToJson(m_statusThresholds, 4));
   json_object_set_new(json, "maintenanceEventId", json_integer(static_cast<json_int_t>(m_maintenanceEventId)));
   json_object_set_new(json, "maintenanceInitiator", json_integer(m_maintenanceInitiator));
   json_object_set_new(json, "isMaintenanceScheduled", json_boolean(m_maintenanceScheduled));
   json_object_set_new(json, "mapImage", UuidToJson(m_mapImage));
   json_object_set_new(json, "geoLocation", m_geoLocation.toJson());
   json_object_set_new(json, "postalAddress", m_postalAddress.toJson());
   json_object_set_new(json, "drilldownObjectId", json_integer(m_drillDownObjectId));
   json_object_set_new(json, "dashboards", IntegerArrayToJson(m_dashboards.getBuffer(), m_dashboards.size()));
   json_object_set_new(json, "urls", getURLsAsJson());
   json_object_set_new(json, "accessList", m_accessList.toJson());
   json_object_set_new(json, "inheritAccessRights", json_boolean(m_inheritAccessRights.load()));
   // The list is allocated only when the object has trusted objects, so a null pointer means none.
   // It is written as an empty array to give readers the same type in both cases.
   json_object_set_new(json, "trustedObjects", (m_trustedObjects != nullptr)
                                                   ? IntegerArrayToJson(m_trustedObjects->getBuffer(), m_trustedObjects->size())
                                                   : json_array());
   json_object_set_new(json, "creationTime", TimestampToJson(m_creationTime));
   json_object_set_new(json, "categoryId", json_integer(m_categoryId));
   json_object_set_new(json, "aiHint", json_string_w(m_aiHint.cstr()));
}

// Writes the same three members whether or not a time zone is found: both texts are null when
// there is none. Must run without m_mutex, as the attribute lock is taken first in the lock order.
void NetObj::addTimeZoneToJson(json_t *json) const
{
   wchar_t name[256];
   char rule[TIME_ZONE_RULE_SIZE];
   // Starts at 0 so that the source written at the end has a defined value even if the lookup
   // fails without setting it.
   uint32_t sourceObjectId = 0;
   if (readTimeZoneAttribute(name, 256, rule, sizeof(rule), &sourceObjectId))
   {
      json_object_set_new(json, "timeZone", json_string_w(name));
      json_object_set_new(json, "timeZoneRule", json_string(rule));
   }
   else
   {
      json_object_set_new(json, "timeZone", json_null());
      json_object_set_new(json, "timeZoneRule", json_null());
   }
   json_object_set_new(json, "timeZoneSource", json_integer(sourceObjectId));
}

// Returns an array in every case, empty when no list was ever allocated, so toJson can store the
// result without a check.
json_t *NetObj::responsibleUsersToJson() const
{
   json_t *array = json_array();
   LockGuard lock(m_responsibleUsersLock);
   if (m_responsibleUsers == nullptr)
      return array;
   for (int i = 0; i < m_responsibleUsers->size(); i++)
   {
      const ResponsibleUser *user = m_responsibleUsers->get(i);
      json_t *entry = json_object();
      json_object_set_new(entry, "userId", json_integer(user->userId));
      json_object_set_new(entry, "tag", json_string_w(user->tag));
      json_array_append_new(array, entry);
   }
   return array;
}

// Adds "moduleData" only when the object has a module data map; unlike the lists above, the member
// is missing rather than empty otherwise. Each record is turned into JSON while m_moduleDataLock
// is held, which keeps the map from changing under the loop.
void NetObj::addModuleDataToJson(json_t *json)
{
   LockGuard lock(m_moduleDataLock);
   if (m_moduleData == nullptr)
      return;
   json_t *records = json_object();
   for (KeyValuePair<ModuleData> record : *m_moduleData)
   {
      // Map keys are wide strings, while JSON member names are UTF-8, so each key is converted
      // before it is used as a name.
      char module[128];
      wchar_to_utf8(record.key, -1, module, sizeof(module));
      json_object_set_new(records, module, record.value->toJson());
   }
   json_object_set_new(json, "moduleData", records);
}

// Each helper takes and releases its own lock, so no two of these groups are locked together here,
// and a change made between two steps may show in the later one only. The caller owns the returned
// document and must release it.
json_t *NetObj::toJson(uint32_t flags)
{
   json_t *json = json_object();
   addPropertiesToJson(json);
   // The attribute lock comes before the object's mutex, so these are read
   // after it is released; the document keeps its order of members.
   addTimeZoneToJson(json);
   json_object_set_new(json, "customAttributes", customAttributesToJson(flags));
   json_object_set_new(json, "children", ObjectIdsToJson(childList, childListLock));
   json_object_set_new(json, "parents", ObjectIdsToJson(parentList, parentListLock));
   json_object_set_new(json, "responsibleUsers", responsibleUsersToJson());
   addModuleDataToJson(json);
   // Only some objects have polling state; for the others the document ends with the members
   // above.
   if (m_pollable != nullptr)
      m_pollable->pollStateToJson(json);
   return json;
}
