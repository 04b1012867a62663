// Reads a node's VRRP virtual routers over its own SNMP settings.
#include "ovcore-nodes-node.h"
#include "ovcore-nodes-vrrp.h"

#include <ovsnmp-transport.h>

std::shared_ptr<VrrpInfo> GetVRRPInfo(Node *node)
{
   if (!(node->getCapabilities() & NC_IS_SNMP))
      return nullptr;
   std::unique_ptr<SNMP_Transport> transport = node->createSnmpTransport();
   if (transport == nullptr)
      return nullptr;
   return ReadVRRPInfo(transport.get());
}
