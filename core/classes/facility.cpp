#include "ovcore-classes-facility.h"

#include <ovjson.h>
#include <ovtext.h>

#include <algorithm>

static const int32_t DEFAULT_SETTLEMENT_LAG = 5;

static int32_t SettlementLag(json_t *request)
{
   int64_t lag = json_object_get_integer_or(request, "settlementLag", DEFAULT_SETTLEMENT_LAG);
   return (lag >= 0) ? static_cast<int32_t>(lag) : DEFAULT_SETTLEMENT_LAG;
}

static String ProviderId(json_t *request)
{
   String id = json_object_get_text(request, "providerId");
   return String(id.cstr(), std::min<size_t>(id.length(), FACILITY_PROVIDER_ID_MAX_LENGTH));
}

Facility::Facility(const wchar_t *facilityName, json_t *request)
    : m_settlementLag(SettlementLag(request)), m_providerId(ProviderId(request))
{
   wcslcpy(name, facilityName, NAME_SIZE);
}
