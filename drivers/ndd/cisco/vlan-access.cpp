// Switches a transport to a VLAN's community or context and back.
#include "vlan-access.h"

#include <cstdio>
#include <string>

VlanAccess::VlanAccess(SNMP_Transport *transport) : m_transport(transport)
{
   SNMP_SecurityContext *current = transport->getSecurityContext();
   if (current != nullptr)
      m_saved = std::make_unique<SNMP_SecurityContext>(*current);
}

VlanAccess::~VlanAccess()
{
   m_transport->setSecurityContext((m_saved != nullptr) ? new SNMP_SecurityContext(*m_saved) : nullptr);
}

void VlanAccess::switchTo(uint16_t vlanId)
{
   if (m_transport->getSnmpVersion() == SNMP_VERSION_3)
   {
      auto context = (m_saved != nullptr) ? new SNMP_SecurityContext(*m_saved) : new SNMP_SecurityContext();
      char name[32];
      snprintf(name, sizeof(name), "vlan-%u", static_cast<unsigned int>(vlanId));
      context->setContextName(name);
      m_transport->setSecurityContext(context);
   }
   else
   {
      std::string community = (m_saved != nullptr && m_saved->getCommunity() != nullptr) ? m_saved->getCommunity() : "";
      community += "@" + std::to_string(vlanId);
      // Communities are at most 255 characters.
      if (community.size() > 255)
         community.resize(255);
      m_transport->setSecurityContext(new SNMP_SecurityContext(community.c_str()));
   }
}
