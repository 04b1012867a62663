// A power domain's fields as creation requests give them, in client
// messages and JSON, and a client's change of them.
#include "ovcore-business-powerdomain.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovtext.h>

#include <ctime>

// Carries a power domain's three fields in and out of client messages and JSON. Creation requests
// and message changes turn an unknown type code into POWER_DOMAIN_OTHER, while a JSON change
// refuses a type it cannot match. The modify methods set the fields here and then pass the request
// on to DataCollectionContainer. They and fillMessageLocked take no lock, whereas the getters and
// powerDomainConfigToJson lock m_mutex themselves. The name table is indexed by the numeric type,
// so its order must follow the enum.
static const int DOMAIN_TYPE_COUNT = 6;
static const char *const s_domainTypeNames[DOMAIN_TYPE_COUNT] = {"GRID_ENTRY", "GENERATOR", "UPS", "PDU", "BUSWAY", "OTHER"};

const char *PowerDomainTypeName(PowerDomainType type)
{
   // The unsigned cast sends negative values to "OTHER" as well: -1 becomes 4294967295 and never
   // reaches the table.
   return (static_cast<uint32_t>(type) < POWER_DOMAIN_OTHER) ? s_domainTypeNames[type] : "OTHER";
}

// Ignores case, so "ups" gives index 2. Without a match, or with a null name, *type keeps its
// value, which lets a caller pass a live field.
bool PowerDomainTypeFromName(const char *name, PowerDomainType *type)
{
   for (int i = 0; (name != nullptr) && (i < DOMAIN_TYPE_COUNT); i++)
   {
      if (strcasecmp(name, s_domainTypeNames[i]) == 0)
      {
         *type = static_cast<PowerDomainType>(i);
         return true;
      }
   }
   return false;
}

PowerDomainType PowerDomainTypeOrOther(int64_t code)
{
   // Takes 64 bits so that unsigned 32-bit codes arrive unchanged: 4294967295 is simply too large
   // and gives POWER_DOMAIN_OTHER.
   return ((code >= 0) && (code < POWER_DOMAIN_OTHER)) ? static_cast<PowerDomainType>(code) : POWER_DOMAIN_OTHER;
}

PowerDomain::PowerDomain() : DataCollectionContainer(POLL_TYPE_AUTOBIND) {}

PowerDomain::PowerDomain(const wchar_t *domainName, const OVCPMessage &request) : DataCollectionContainer(domainName, POLL_TYPE_AUTOBIND)
{
   m_creationTime = time(nullptr);
   m_domainType = PowerDomainTypeOrOther(static_cast<uint32_t>(request.getFieldAsInt32(VID_POWER_DOMAIN_TYPE)));
   wchar_t feedTag[POWER_DOMAIN_FEED_TAG_MAX_LENGTH + 1] = L"";
   request.getFieldAsString(VID_FEED_TAG, feedTag, POWER_DOMAIN_FEED_TAG_MAX_LENGTH + 1);
   m_feedTag = feedTag;
   m_ratedPower = request.getFieldAsInt32(VID_RATED_POWER);
}

// Reads its members from the top level of the request, while modifyFromJSONInternal expects them
// inside "powerDomain".
PowerDomain::PowerDomain(const wchar_t *domainName, json_t *request) : DataCollectionContainer(domainName, POLL_TYPE_AUTOBIND)
{
   m_creationTime = time(nullptr);
   m_domainType = static_cast<PowerDomainType>(
       json_enum_or(json_object_get(request, "domainType"), s_domainTypeNames, DOMAIN_TYPE_COUNT, POWER_DOMAIN_OTHER));
   // A tag over the limit is cut, not refused; the JSON change does the same.
   m_feedTag = json_object_get_text(request, "feedTag").left(POWER_DOMAIN_FEED_TAG_MAX_LENGTH);
   m_ratedPower = static_cast<int32_t>(json_object_get_integer_or(request, "ratedPower", 0));
}

PowerDomainType PowerDomain::getDomainType() const
{
   LockGuard guard(m_mutex);
   return m_domainType;
}

String PowerDomain::getFeedTag() const
{
   LockGuard guard(m_mutex);
   return m_feedTag;
}

int32_t PowerDomain::getRatedPower() const
{
   LockGuard guard(m_mutex);
   return m_ratedPower;
}

void PowerDomain::fillMessageLocked(OVCPMessage *msg, uint32_t userId)
{
   DataCollectionContainer::fillMessageLocked(msg, userId);
   msg->setField(VID_POWER_DOMAIN_TYPE, static_cast<int16_t>(m_domainType));
   msg->setField(VID_FEED_TAG, m_feedTag.cstr());
   msg->setField(VID_RATED_POWER, m_ratedPower);
}

uint32_t PowerDomain::modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session)
{
   // A field missing from the message leaves its member as it was.
   if (msg.isFieldExist(VID_POWER_DOMAIN_TYPE))
      m_domainType = PowerDomainTypeOrOther(static_cast<uint32_t>(msg.getFieldAsInt32(VID_POWER_DOMAIN_TYPE)));
   if (msg.isFieldExist(VID_FEED_TAG))
   {
      wchar_t feedTag[POWER_DOMAIN_FEED_TAG_MAX_LENGTH + 1] = L"";
      msg.getFieldAsString(VID_FEED_TAG, feedTag, POWER_DOMAIN_FEED_TAG_MAX_LENGTH + 1);
      m_feedTag = feedTag;
   }
   if (msg.isFieldExist(VID_RATED_POWER))
      m_ratedPower = msg.getFieldAsInt32(VID_RATED_POWER);
   return DataCollectionContainer::modifyFromMessageInternal(msg, session);
}

// The type a "domainType" member names; false when it names none.
static bool DomainTypeFromJson(json_t *value, PowerDomainType *type)
{
   // Numbers are held to the table, 0 to 5, so 6 is refused here where PowerDomainTypeOrOther
   // would accept it as another type.
   if (json_is_integer(value))
   {
      if ((json_integer_value(value) < 0) || (json_integer_value(value) >= DOMAIN_TYPE_COUNT))
         return false;
      *type = static_cast<PowerDomainType>(json_integer_value(value));
      return true;
   }
   return json_is_string(value) && PowerDomainTypeFromName(json_string_value(value), type);
}

uint32_t PowerDomain::modifyFromJSONInternal(json_t *data, GenericClientSession *session)
{
   json_t *config = json_object_get(data, "powerDomain");
   if (config != nullptr)
   {
      // An explicit null is present but no object, so it is refused; only a missing "powerDomain"
      // skips the block.
      if (!json_is_object(config))
         return RCC_INVALID_ARGUMENT;
      json_t *type = json_object_get(config, "domainType");
      if ((type != nullptr) && !DomainTypeFromJson(type, &m_domainType))
         return RCC_INVALID_ARGUMENT;
      json_t *feedTag = json_object_get(config, "feedTag");
      // Null clears the tag. A missing member is a null pointer, which fails both this test and
      // the string test and so keeps the old tag.
      if (json_is_null(feedTag))
         m_feedTag = String();
      else if (json_is_string(feedTag))
         m_feedTag = json_text_or_empty(feedTag).left(POWER_DOMAIN_FEED_TAG_MAX_LENGTH);
      else if (feedTag != nullptr)
         return RCC_INVALID_ARGUMENT;
      json_t *power = json_object_get(config, "ratedPower");
      if (power != nullptr)
      {
         // Checked in 64 bits before the cast: 2147483647 passes, 2147483648 is refused.
         if (!json_is_integer(power) || (json_integer_value(power) < 0) || (json_integer_value(power) > INT32_MAX))
            return RCC_INVALID_ARGUMENT;
         m_ratedPower = static_cast<int32_t>(json_integer_value(power));
      }
   }
   return DataCollectionContainer::modifyFromJSONInternal(data, session);
}

// The caller owns the returned object; toJson hands it on to the enclosing one.
json_t *PowerDomain::powerDomainConfigToJson() const
{
   LockGuard guard(m_mutex);
   json_t *config = json_object();
   json_object_set_new(config, "domainType", json_string(PowerDomainTypeName(m_domainType)));
   json_object_set_new(config, "feedTag", json_string_w(m_feedTag.cstr()));
   json_object_set_new(config, "ratedPower", json_integer(m_ratedPower));
   return config;
}

json_t *PowerDomain::toJson(uint32_t flags)
{
   json_t *json = DataCollectionContainer::toJson(flags);
   json_object_set_new(json, "powerDomain", powerDomainConfigToJson());
   return json;
}
