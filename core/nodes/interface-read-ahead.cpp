// What one interface's status poll will ask the agent, so that the node's
// poll reads it for all its interfaces in a few requests.
#include "ovcore-classes-interface.h"
#include "ovcore-nodes-node.h"

#include <ovsnmp-request.h>

void Interface::addReadAheadObjects(Node *node, NetworkDeviceDriver *driver, SNMP_Transport *snmpTransport, bool agentAvailable,
                                    std::vector<SNMP_ObjectId> *objects) const
{
   // Where the agent is asked for the states, SNMP is only its stand-in.
   if (driver != nullptr && !agentStatesDue(*node, agentAvailable) && snmpStatesDue(*node, snmpTransport))
   {
      std::vector<uint32_t> suffix = getIfTableSuffix();
      driver->getInterfaceStateObjects(node, nullptr, getIfIndex(), static_cast<int>(suffix.size()), suffix.data(), getSpeed(), objects);
   }
   if (stpCheckDue(*node, snmpTransport))
      objects->push_back(stpPortStateObject());
   if (driver != nullptr && paeCheckDue(*node, snmpTransport))
      driver->get8021xPortStateObjects(node, nullptr, getIfIndex(), objects);
}
