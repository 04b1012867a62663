// A facility's fields as creation requests give them, in client messages
// and JSON, and a client's change of them.
#include "ovcore-classes-facility.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovtext.h>

#include <ctime>

// Moves a facility's settlement lag and provider id between client messages, JSON and the object's
// fields. Creation is lenient: a lag out of range becomes the default. A later change is strict: a
// bad lag is refused before either field is written. Both end in the DataCollectionContainer
// method of the same name, which handles the rest of the request. The getters and
// facilityConfigToJson lock m_mutex, while fillMessageLocked and the two modify methods take no
// lock themselves.
static const int32_t DEFAULT_SETTLEMENT_LAG = 5;

// Takes 64 bits so the range is tested before narrowing: 0 is kept, while -1 and 3000000000 both
// give 5.
static int32_t LagOrDefault(int64_t lag)
{
   return ((lag >= 0) && (lag <= INT32_MAX)) ? static_cast<int32_t>(lag) : DEFAULT_SETTLEMENT_LAG;
}

static String ProviderIdFromMessage(const OVCPMessage &msg)
{
   return String(ReadSharedString(msg, VID_PROVIDER_ID, FACILITY_PROVIDER_ID_MAX_LENGTH).cstr());
}

Facility::Facility() : DataCollectionContainer(POLL_TYPE_AUTOBIND), m_settlementLag(DEFAULT_SETTLEMENT_LAG) {}

Facility::Facility(const wchar_t *facilityName)
    : DataCollectionContainer(facilityName, POLL_TYPE_AUTOBIND), m_settlementLag(DEFAULT_SETTLEMENT_LAG)
{
   m_creationTime = time(nullptr);
}

Facility::Facility(const wchar_t *facilityName, const OVCPMessage &request) : Facility(facilityName)
{
   // Without the field the default set by the delegated constructor stays.
   if (request.isFieldExist(VID_SETTLEMENT_LAG))
      m_settlementLag = LagOrDefault(request.getFieldAsInt32(VID_SETTLEMENT_LAG));
   m_providerId = ProviderIdFromMessage(request);
}

Facility::Facility(const wchar_t *facilityName, json_t *request) : Facility(facilityName)
{
   m_settlementLag = LagOrDefault(json_object_get_integer_or(request, "settlementLag", DEFAULT_SETTLEMENT_LAG));
   m_providerId = json_object_get_text(request, "providerId").left(FACILITY_PROVIDER_ID_MAX_LENGTH);
}

int32_t Facility::getSettlementLag() const
{
   LockGuard guard(m_mutex);
   return m_settlementLag;
}

String Facility::getProviderId() const
{
   LockGuard guard(m_mutex);
   return m_providerId;
}

void Facility::fillMessageLocked(OVCPMessage *msg, uint32_t userId)
{
   DataCollectionContainer::fillMessageLocked(msg, userId);
   msg->setField(VID_SETTLEMENT_LAG, m_settlementLag);
   msg->setField(VID_PROVIDER_ID, m_providerId);
}

// A lag of -1 returns before any assignment, so a provider id in the same message is not applied
// either.
uint32_t Facility::modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session)
{
   bool hasLag = msg.isFieldExist(VID_SETTLEMENT_LAG);
   int32_t lag = msg.getFieldAsInt32(VID_SETTLEMENT_LAG);
   if (hasLag && (lag < 0))
      return RCC_INVALID_ARGUMENT;
   if (hasLag)
      m_settlementLag = lag;
   if (msg.isFieldExist(VID_PROVIDER_ID))
      m_providerId = ProviderIdFromMessage(msg);
   return DataCollectionContainer::modifyFromMessageInternal(msg, session);
}

// A missing config or member is valid and means no change. A null "providerId" passes, but a null
// "settlementLag" does not, since it is no integer.
static bool IsValidFacilityConfig(json_t *config)
{
   if (config == nullptr)
      return true;
   if (!json_is_object(config))
      return false;
   json_t *lag = json_object_get(config, "settlementLag");
   json_t *provider = json_object_get(config, "providerId");
   return ((lag == nullptr) || (json_is_integer(lag) && (json_integer_value(lag) >= 0) && (json_integer_value(lag) <= INT32_MAX))) &&
          ((provider == nullptr) || json_is_string(provider) || json_is_null(provider));
}

uint32_t Facility::modifyFromJSONInternal(json_t *data, GenericClientSession *session)
{
   json_t *config = json_object_get(data, "facility");
   if (!IsValidFacilityConfig(config))
      return RCC_INVALID_ARGUMENT;
   // config is null when the request has no "facility"; json_object_get then gives null too, and
   // both fields stay. The cast loses nothing, as the range was checked above.
   if (json_t *lag = json_object_get(config, "settlementLag"))
      m_settlementLag = static_cast<int32_t>(json_integer_value(lag));
   if (json_t *provider = json_object_get(config, "providerId"))
      m_providerId = json_text_or_empty(provider).left(FACILITY_PROVIDER_ID_MAX_LENGTH);
   return DataCollectionContainer::modifyFromJSONInternal(data, session);
}

json_t *Facility::facilityConfigToJson() const
{
   LockGuard guard(m_mutex);
   json_t *config = json_object();
   json_object_set_new(config, "settlementLag", json_integer(m_settlementLag));
   json_object_set_new(config, "providerId", json_string_w(m_providerId));
   // Derived from the provider id at each call and not stored, so it is false exactly while the id
   // is empty.
   json_object_set_new(config, "engineEnabled", json_boolean(!m_providerId.isEmpty()));
   return config;
}

json_t *Facility::toJson(uint32_t flags)
{
   json_t *json = DataCollectionContainer::toJson(flags);
   // facilityConfigToJson locks m_mutex itself, and json_object_set_new takes over the reference
   // it returns.
   json_object_set_new(json, "facility", facilityConfigToJson());
   return json;
}
