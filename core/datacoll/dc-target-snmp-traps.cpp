// A target other than a node has no additional SNMP agents whose
// credentials a trap could match.
#include "ovcore-datacoll-target.h"

#include <ovsnmp.h>

std::vector<std::unique_ptr<SNMP_SecurityContext>> DataCollectionTarget::getAdditionalSnmpSecurityContexts() const
{
   return {};
}
