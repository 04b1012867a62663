// What a node does when its management or compound status changes, and the
// SNMPv3 engine time it forgets after its agent stops answering.
#include "ovcore-classes-zone.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-kernel-modules.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup-address.h"

#include <ovsrvflags.h>

// The node event of each status, from normal to unmanaged.
static const uint32_t s_statusEvents[] = {SYS_NODE_NORMAL, SYS_NODE_WARNING, SYS_NODE_MINOR,    SYS_NODE_MAJOR,
                                          SYS_NODE_CRITICAL, SYS_NODE_UNKNOWN, SYS_NODE_UNMANAGED};

bool Node::isManagementStatusChangeAllowed(bool managed)
{
   return !managed || (getDecommissionTime() == 0);
}

// Posts SYS_NODE_UNKNOWN (managed again) or SYS_NODE_UNMANAGED; a proxy
// node's zone learns of the change at once, data collection follows
// and the server modules hear of it.
void Node::onMgmtStatusChange(bool managed, int oldStatus)
{
   DataCollectionTarget::onMgmtStatusChange(managed, oldStatus);
   EventBuilder(managed ? SYS_NODE_UNKNOWN : SYS_NODE_UNMANAGED, id).param(L"previousNodeStatus", static_cast<int32_t>(oldStatus)).post();
   if (IsServerFlagSet(AF_ENABLE_ZONING))
   {
      std::shared_ptr<Zone> zone = FindZoneByProxyId(id);
      if (zone != nullptr)
         zone->updateProxyStatus(std::static_pointer_cast<Node>(self()), true);
   }
   onDataCollectionChange();
   if (IsServerFlagSet(AF_SHUTDOWN))
      return;
   ForEachModuleEntry(&OVMODULE::pfNodeManagementStatusChanged,
                      [this, managed](const OVMODULE &, auto hook)
                      {
                         hook(this, managed);
                         return false;
                      });
}

void Node::calculateCompoundStatus(bool forcedRecalc)
{
   int oldStatus = getStatus();
   DataCollectionTarget::calculateCompoundStatus(forcedRecalc);
   int newStatus = getStatus();
   // Statuses past unmanaged have no node event.
   if ((newStatus == oldStatus) || (newStatus < 0) || (newStatus >= static_cast<int>(sizeof(s_statusEvents) / sizeof(s_statusEvents[0]))))
      return;
   EventBuilder(s_statusEvents[newStatus], id).param(L"previousNodeStatus", static_cast<int32_t>(oldStatus)).post();
}

// After an SNMPv3 time-out: an authenticating context that knows its
// agent's engine and time forgets boots and time, so the next request
// synchronises anew. False when there was nothing to reset.
bool Node::resetSnmpEngineTime()
{
   LockGuard guard(m_mutex);
   const SNMP_Engine &engine = m_snmp.security.getAuthoritativeEngine();
   if ((m_snmp.security.getAuthMethod() == SNMP_AUTH_NONE) || (engine.getIdLength() == 0) || (engine.getTime() == 0))
      return false;
   SNMP_Engine reset(engine.getId(), engine.getIdLength(), 0, 0);
   reset.setTime(0, time(nullptr));
   m_snmp.security.setAuthoritativeEngine(reset);
   return true;
}
