#include "ovcore-classes-facility.h"

#include <ovjson.h>
#include <ovtext.h>

static const int32_t DEFAULT_SETTLEMENT_LAG = 5;

static int32_t SettlementLag(json_t *request)
{
   auto lag = static_cast<int32_t>(json_object_get_integer_or(request, "settlementLag", DEFAULT_SETTLEMENT_LAG));
   return (lag >= 0) ? lag : DEFAULT_SETTLEMENT_LAG;
}

Facility::Facility(const wchar_t *facilityName, json_t *request)
    : DataCollectionTarget(facilityName, 0), AutoBindTarget(this), m_settlementLag(SettlementLag(request)),
      m_providerId(json_object_get_text(request, "providerId").left(FACILITY_PROVIDER_ID_MAX_LENGTH))
{
}
