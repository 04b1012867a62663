// Trap log records to the sessions that follow traps: their users may read
// the trap log and, for a trap of a node, that node's alarms. Registered
// with the trap processor when the library loads.
#include "ovcore-comm-snmp-traps.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

#define CHANNEL_SNMP_TRAPS L"Core.SNMP.Traps"

static void DeliverTrapRecord(const OVCPMessage &record, uint32_t nodeId)
{
   if (!AnyClientSessionRegistered())
      return;
   std::shared_ptr<NetObj> node = (nodeId != 0) ? FindObjectById(nodeId) : nullptr;
   // A node deleted since the trap arrived leaves no one entitled to read its traps.
   if ((nodeId != 0) && (node == nullptr))
      return;
   NotifyClientSessions(record,
                        [&node](ClientSession *session)
                        {
                           return ((session->getSystemAccessRights() & SYSTEM_ACCESS_VIEW_TRAP_LOG) != 0) &&
                                  session->isSubscribedTo(CHANNEL_SNMP_TRAPS) &&
                                  ((node == nullptr) || node->checkAccessRights(session->getUserId(), ACCESS_READ_ALARMS));
                        });
}

static const bool s_listenerRegistered = (SetSnmpTrapRecordListener(DeliverTrapRecord), true);
