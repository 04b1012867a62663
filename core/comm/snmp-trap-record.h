// One received trap on its way from the queue through the processor to the
// trap log writer, and the writer's side of that road.
//
// Ownership: a record belongs to whichever queue or thread holds it; the
// writer frees what it has written or dropped.
#pragma once

#include <ovinetaddr.h>
#include <ovsnmp.h>
#include <ovstring.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

struct SnmpTrap
{
   int64_t id;
   std::unique_ptr<SNMP_PDU> pdu;
   time_t timestamp;
   InetAddress sourceAddress;
   int32_t zoneUIN;
   uint16_t sourcePort;
   bool isInformRequest;
   StringBuffer varbinds;
   // The trap's OID as text, set by the processor for the log and the clients.
   String trapOid;
   uint32_t sourceNodeId = 0;
   // Of the PDU's texts: the node's SNMP code page, else "SNMP.Codepage";
   // empty for UTF-8.
   std::string codepage;
};

// The processing queue EnqueueSnmpTrap fills: moves the next records to the
// end of traps, waiting for the first; false once the stop marker is taken
// (the records before it are still moved).
bool TakeQueuedSnmpTrapBatch(std::vector<SnmpTrap *> *traps);
size_t SnmpTrapQueueSize();
void StopSnmpTrapQueue();
// The trap id counter, the id of the newest trap; it is only ever raised.
int64_t CurrentSnmpTrapId();
void RaiseSnmpTrapIdCounter(int64_t id);
void AddSnmpTrapIdGap(uint32_t gap);

// The processor thread "SNMPTrapProc": node, mapping, event, then the
// writer; traps are processed one at a time in arrival order.
void StartSnmpTrapProcessor();
// Puts the stop marker on the processing queue and waits for the processor.
void StopSnmpTrapProcessor();
// Matches the trap to its node and mapping, posts its event and passes it to
// the writer or frees it.
void ProcessTrap(SnmpTrap *trap);

// The writer thread "SNMPTrapWrt": records go into snmp_trap_log in
// transactions of up to "DBWriter.MaxRecordsPerTransaction" rows. A row the
// database refuses is logged with its id and the rest of its batch is still
// written; a fenced cluster node rolls its batch back and stops writing.
void StartSnmpTrapWriter();
// Builds the trap's client record and hands it to the registered listener.
void OfferSnmpTrapRecord(const SnmpTrap &trap);
// Puts the stop marker on the queue and waits for the writer; records put
// after the marker are not written.
void StopSnmpTrapWriter();
void QueueSnmpTrapForWriting(SnmpTrap *trap);
