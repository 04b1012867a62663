// A cooling zone's fields as creation requests give them, in client
// messages and JSON, and a client's change of them.
#include "ovcore-classes-coolingzone.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovtext.h>

#include <ctime>

// Holds a cooling zone's type and rated capacity and converts them between messages, JSON and the
// object. The type's numeric code doubles as the index into the name table, so the table's order
// and count must match the enumeration. Creation requests and client messages turn an unknown type
// code into "other", while a JSON modification with an unknown type is refused. The getters and
// the JSON output take the mutex themselves.
static const int ZONE_TYPE_COUNT = 3;
static const char *const s_zoneTypeNames[ZONE_TYPE_COUNT] = {"PLANT", "ZONE", "OTHER"};

const char *CoolingZoneTypeName(CoolingZoneType type)
{
   // A value outside the table is named like COOLING_ZONE_OTHER instead of indexing past the end.
   return ((type >= 0) && (type < ZONE_TYPE_COUNT)) ? s_zoneTypeNames[type] : s_zoneTypeNames[COOLING_ZONE_OTHER];
}

bool CoolingZoneTypeFromName(const char *name, CoolingZoneType *type)
{
   // A null name matches nothing. Case is ignored, so "plant" gives code 0, and without a match
   // *type is left untouched.
   for (int i = 0; (name != nullptr) && (i < ZONE_TYPE_COUNT); i++)
   {
      if (strcasecmp(name, s_zoneTypeNames[i]) == 0)
      {
         *type = static_cast<CoolingZoneType>(i);
         return true;
      }
   }
   return false;
}

// Codes 0 to 2 are kept; -1 or 3 becomes COOLING_ZONE_OTHER. The 64-bit parameter lets callers
// pass a wider integer without its being cut before the range test.
CoolingZoneType CoolingZoneTypeOrOther(int64_t code)
{
   return ((code >= 0) && (code < ZONE_TYPE_COUNT)) ? static_cast<CoolingZoneType>(code) : COOLING_ZONE_OTHER;
}

CoolingZone::CoolingZone() : DataCollectionContainer(POLL_TYPE_AUTOBIND), m_zoneType(COOLING_ZONE_OTHER), m_ratedCapacity(0) {}

CoolingZone::CoolingZone(const wchar_t *zoneName)
    : DataCollectionContainer(zoneName, POLL_TYPE_AUTOBIND), m_zoneType(COOLING_ZONE_OTHER), m_ratedCapacity(0)
{
   m_creationTime = time(nullptr);
}

// The delegated constructor sets the name, the creation time and the defaults; the request's
// values then replace the type and the capacity.
CoolingZone::CoolingZone(const wchar_t *zoneName, const OVCPMessage &request) : CoolingZone(zoneName)
{
   m_zoneType = CoolingZoneTypeOrOther(request.getFieldAsInt16(VID_COOLING_ZONE_TYPE));
   m_ratedCapacity = request.getFieldAsInt32(VID_RATED_CAPACITY);
}

CoolingZone::CoolingZone(const wchar_t *zoneName, json_t *request) : CoolingZone(zoneName)
{
   m_zoneType = static_cast<CoolingZoneType>(
       json_enum_or(json_object_get(request, "zoneType"), s_zoneTypeNames, ZONE_TYPE_COUNT, COOLING_ZONE_OTHER));
   // A request without a capacity gets 0, the same as the default.
   m_ratedCapacity = static_cast<int32_t>(json_object_get_integer_or(request, "ratedCapacity", 0));
}

CoolingZoneType CoolingZone::getZoneType() const
{
   LockGuard guard(m_mutex);
   return m_zoneType;
}

int32_t CoolingZone::getRatedCapacity() const
{
   LockGuard guard(m_mutex);
   return m_ratedCapacity;
}

void CoolingZone::fillMessageLocked(OVCPMessage *msg, uint32_t userId)
{
   DataCollectionContainer::fillMessageLocked(msg, userId);
   msg->setField(VID_COOLING_ZONE_TYPE, static_cast<int16_t>(m_zoneType));
   msg->setField(VID_RATED_CAPACITY, m_ratedCapacity);
}

uint32_t CoolingZone::modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session)
{
   // A field that the message lacks leaves its value alone, so a client can change one without
   // sending the other.
   if (msg.isFieldExist(VID_COOLING_ZONE_TYPE))
      m_zoneType = CoolingZoneTypeOrOther(msg.getFieldAsInt16(VID_COOLING_ZONE_TYPE));
   if (msg.isFieldExist(VID_RATED_CAPACITY))
      m_ratedCapacity = msg.getFieldAsInt32(VID_RATED_CAPACITY);
   return DataCollectionContainer::modifyFromMessageInternal(msg, session);
}

// The type a "zoneType" member names; false when it names none.
static bool ZoneTypeFromJson(json_t *value, CoolingZoneType *type)
{
   // The type may come as a code or as a name: 1 and "zone" mean the same. The range is tested on
   // the full JSON integer, before the cast.
   if (json_is_integer(value) && (json_integer_value(value) >= 0) && (json_integer_value(value) < ZONE_TYPE_COUNT))
   {
      *type = static_cast<CoolingZoneType>(json_integer_value(value));
      return true;
   }
   return json_is_string(value) && CoolingZoneTypeFromName(json_string_value(value), type);
}

// Bounds the value so that the later cast to int32_t loses nothing. A JSON real such as 5.0 is not
// an integer to jansson and is refused.
static bool IsValidCapacity(json_t *value)
{
   return json_is_integer(value) && (json_integer_value(value) >= 0) && (json_integer_value(value) <= INT32_MAX);
}

uint32_t CoolingZone::modifyFromJSONInternal(json_t *data, GenericClientSession *session)
{
   json_t *config = json_object_get(data, "coolingZone");
   // Without a "coolingZone" member the request has nothing for this class and goes straight to
   // the base.
   if (config == nullptr)
      return DataCollectionContainer::modifyFromJSONInternal(data, session);
   if (!json_is_object(config))
      return RCC_INVALID_ARGUMENT;
   json_t *typeMember = json_object_get(config, "zoneType");
   json_t *capacity = json_object_get(config, "ratedCapacity");
   // Starts from the current type, so a request without "zoneType" writes back the same value.
   CoolingZoneType type = m_zoneType;
   // Both members are examined before either field is assigned, so a good type beside a bad
   // capacity changes nothing.
   if (((typeMember != nullptr) && !ZoneTypeFromJson(typeMember, &type)) || ((capacity != nullptr) && !IsValidCapacity(capacity)))
      return RCC_INVALID_ARGUMENT;
   m_zoneType = type;
   if (capacity != nullptr)
      m_ratedCapacity = static_cast<int32_t>(json_integer_value(capacity));
   return DataCollectionContainer::modifyFromJSONInternal(data, session);
}

// Gives the type by name, in the same shape that modifyFromJSONInternal() accepts under
// "coolingZone".
json_t *CoolingZone::coolingZoneConfigToJson() const
{
   LockGuard guard(m_mutex);
   json_t *config = json_object();
   json_object_set_new(config, "zoneType", json_string(CoolingZoneTypeName(m_zoneType)));
   json_object_set_new(config, "ratedCapacity", json_integer(m_ratedCapacity));
   return config;
}

json_t *CoolingZone::toJson(uint32_t flags)
{
   json_t *json = DataCollectionContainer::toJson(flags);
   // The new object's reference passes to the outer one. The mutex is taken inside
   // coolingZoneConfigToJson(), not here.
   json_object_set_new(json, "coolingZone", coolingZoneConfigToJson());
   return json;
}
