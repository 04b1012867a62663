// A power domain as creation makes it: its kind of domain, feed tag and rated power.
#include "ovcore-business-powerdomain.h"

#include <ovjson.h>
#include <ovtext.h>

static const char *const s_domainTypeNames[] = {"GRID_ENTRY", "GENERATOR", "UPS", "PDU", "BUSWAY", "OTHER"};

PowerDomain::PowerDomain(const wchar_t *domainName, json_t *request)
    : DataCollectionTarget(domainName, 0), AutoBindTarget(this),
      m_domainType(
          static_cast<PowerDomainType>(json_enum_or(json_object_get(request, "domainType"), s_domainTypeNames, 6, POWER_DOMAIN_OTHER))),
      m_feedTag(json_object_get_text(request, "feedTag").left(POWER_DOMAIN_FEED_TAG_MAX_LENGTH)),
      m_ratedPower(static_cast<int32_t>(json_object_get_integer_or(request, "ratedPower", 0)))
{
}

const char *PowerDomainTypeName(PowerDomainType type)
{
   return ((type >= 0) && (type < POWER_DOMAIN_OTHER)) ? s_domainTypeNames[type] : "OTHER";
}
