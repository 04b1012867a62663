// The one-entry cache of SNMPv3 credentials localised to the engine of an agent's relayed
// traps, replaced when the node, its credentials or the engine change.
#include "trap-context-cache.h"

#include <cstring>

static bool SameCredentials(const SNMP_SecurityContext &a, const SNMP_SecurityContext &b)
{
   return (a.getSecurityModel() == b.getSecurityModel()) && (a.getAuthMethod() == b.getAuthMethod()) &&
          (a.getPrivMethod() == b.getPrivMethod()) && !strcmp(a.getUserName(), b.getUserName()) &&
          !strcmp(a.getAuthPassword(), b.getAuthPassword()) && !strcmp(a.getPrivPassword(), b.getPrivPassword());
}

SNMP_SecurityContext *TrapContextCache::contextFor(uint32_t nodeId, SNMP_SecurityContext *current, const SNMP_Engine &engine)
{
   if ((current == nullptr) || (current->getSecurityModel() != SNMP_SECURITY_MODEL_USM) || (engine.getIdLength() == 0))
      return current;
   if ((m_localised != nullptr) && (m_nodeId == nodeId) && SameCredentials(*m_localised, *current) &&
       m_localised->getAuthoritativeEngine().equalsId(engine))
      return m_localised.get();
   m_localised = std::make_unique<SNMP_SecurityContext>(*current);
   m_localised->setAuthoritativeEngine(engine);
   m_nodeId = nodeId;
   return m_localised.get();
}
