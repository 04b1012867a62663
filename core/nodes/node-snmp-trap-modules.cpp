// The modules' say on a node's trap: each module's trap hook is offered the
// trap with the node, in module order, until one takes it.
#include "ovcore-kernel-modules.h"
#include "ovcore-nodes-node.h"

bool Node::offerSnmpTrapToModules(SNMP_PDU *pdu)
{
   return ForEachModuleEntry(&OVMODULE::pfTrapHandler, [pdu, this](const OVMODULE &, auto hook) { return hook(pdu, this); });
}
