// Logged traps offered to the client sessions as trap log records, one
// record per message.
#include "snmp-trap-record.h"

#include "ovcore-comm-snmp-traps.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>

#include <atomic>

static std::atomic<SnmpTrapRecordListener> s_listener{nullptr};

void SetSnmpTrapRecordListener(SnmpTrapRecordListener listener)
{
   s_listener.store(listener);
}

void OfferSnmpTrapRecord(const SnmpTrap &trap)
{
   SnmpTrapRecordListener listener = s_listener.load();
   if (listener == nullptr)
      return;
   OVCPMessage msg(CMD_TRAP_LOG_RECORDS, 0);
   msg.setField(VID_NUM_RECORDS, static_cast<uint32_t>(1));
   msg.setField(VID_EVENT_ORIGIN, static_cast<int16_t>(0));
   msg.setField(VID_LIST_BASE, static_cast<uint64_t>(trap.id));
   msg.setField(VID_LIST_BASE + 1, static_cast<uint64_t>(trap.timestamp));
   msg.setField(VID_LIST_BASE + 2, trap.sourceAddress);
   msg.setField(VID_LIST_BASE + 3, trap.sourceNodeId);
   msg.setField(VID_LIST_BASE + 4, trap.trapOid);
   msg.setField(VID_LIST_BASE + 5, trap.varbinds.cstr());
   listener(msg, trap.sourceNodeId);
}
