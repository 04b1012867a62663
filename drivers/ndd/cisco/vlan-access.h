// Reaches one VLAN's view of a device's bridge tables: SNMPv3 through the
// context "vlan-<id>", older versions through the community
// "<community>@<id>". The transport's own security context is kept when the
// guard is made and installed again when it goes, on every return path.
#pragma once

#include <ovsnmp-security.h>
#include <ovsnmp-transport.h>

#include <cstdint>
#include <memory>

class VlanAccess
{
   SNMP_Transport *m_transport;
   std::unique_ptr<SNMP_SecurityContext> m_saved; // null when the transport had none

 public:
   explicit VlanAccess(SNMP_Transport *transport);
   ~VlanAccess();
   VlanAccess(const VlanAccess &) = delete;
   VlanAccess &operator=(const VlanAccess &) = delete;

   void switchTo(uint16_t vlanId);
};
