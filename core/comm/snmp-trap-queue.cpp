// Where every trap enters the processing queue: counted, informs answered,
// numbered from the trap id counter.
#include "ovcore-comm-snmp-traps.h"
#include "ovcore-comm-traffic.h"
#include "snmp-trap-record.h"

#include <ovlog.h>
#include <ovsnmp.h>

#include <ovqueue.h>

#include <atomic>
#include <cstring>
#include <vector>

#define DEBUG_TAG L"snmp.trap"
#define MAX_CONTEXT_NAME 255

static const size_t TRAPS_PER_TAKE = 256;
// The processor lets an empty queue fill this long unwoken, so that a flood
// costs the receiver a wake-up of the processor a batch, not one a trap.
static const uint32_t GATHER_MS = 1;

// A running total that orders no other data, so its additions and reads are relaxed.
static std::atomic<uint64_t> s_receivedTraps{0};
// Holds the id given out last, not the next free one; StartSnmpTrapReceiver raises it before the
// receiver thread starts, so new traps are numbered above the logged ones.
static std::atomic<int64_t> s_trapId{0};
static ObjectQueue<SnmpTrap> s_processingQueue(1024, Ownership::True);

int64_t CurrentSnmpTrapId()
{
   return s_trapId.load();
}

void RaiseSnmpTrapIdCounter(int64_t id)
{
   // A failed exchange reloads current, so the loop ends once this call or another thread has
   // brought the counter to id or beyond. With the counter at 500, an id of 480 changes nothing,
   // while 620 makes the next trap 621.
   int64_t current = s_trapId.load();
   while ((current < id) && !s_trapId.compare_exchange_weak(current, id))
      ;
}

void AddSnmpTrapIdGap(uint32_t gap)
{
   // Added on top of whatever the counter holds, so it has to follow the raises: 620 with a gap of
   // 1000 makes the next trap 1621.
   s_trapId.fetch_add(gap);
}

size_t SnmpTrapQueueSize()
{
   return s_processingQueue.size();
}

bool TakeQueuedSnmpTrapBatch(std::vector<SnmpTrap *> *traps)
{
   // The result of getAll is negated because callers loop while this is true, and a taken stop
   // marker must end that loop.
   return !s_processingQueue.getAll(*traps, TRAPS_PER_TAKE, GATHER_MS, UINT32_MAX);
}

void StopSnmpTrapQueue()
{
   s_processingQueue.putStopMarker();
}

uint64_t GetReceivedSnmpTrapCount()
{
   return s_receivedTraps.load(std::memory_order_relaxed);
}

// A sender of an inform waits for this response and sends again without it.
static void AnswerInform(const SNMP_PDU &inform, SNMP_Transport *transport)
{
   SNMP_PDU response(SNMP_RESPONSE, inform.getRequestId(), inform.getVersion());
   SNMP_SecurityContext *context = transport->getSecurityContext();
   // A USM context, or one with a community, already has the credentials for the answer. A sender
   // of no known node comes with an empty context, so the response then uses the community its own
   // inform carried.
   if ((context != nullptr) &&
       ((context->getSecurityModel() == SNMP_SECURITY_MODEL_USM) || (context->getCommunity()[0] != 0)))
      context->setContextName(nullptr);
   else
      transport->setSecurityContext(new SNMP_SecurityContext(inform.getCommunity()));
   response.setMessageId(inform.getMessageId());
   response.setContextEngineId(inform.getContextEngineId(), inform.getContextEngineIdLength());
   char contextName[MAX_CONTEXT_NAME + 1];
   // strncpy writes no terminator when the name fills all 255 characters, hence the explicit one
   // after it.
   strncpy(contextName, inform.getContextName(), MAX_CONTEXT_NAME);
   contextName[MAX_CONTEXT_NAME] = 0;
   response.setContextName(contextName);
   transport->sendMessage(&response, 0);
}

void EnqueueSnmpTrap(SNMP_PDU *pdu, const InetAddress &sourceAddress, int32_t zoneUIN, uint16_t sourcePort, SNMP_Transport *transport)
{
   s_receivedTraps.fetch_add(1, std::memory_order_relaxed);
   bool inform = pdu->getCommand() == SNMP_INFORM_REQUEST;
   if (ovlog_get_debug_level_tag(DEBUG_TAG) >= 4)
   {
      wchar_t trapOid[1024] = L"";
      if (pdu->getTrapId().isValid())
         pdu->getTrapId().toString(trapOid, 1024);
      ovlog_debug_tag(DEBUG_TAG, 4, L"Received SNMP %ls %ls from %ls", inform ? L"INFORM-REQUEST" : L"TRAP", trapOid,
                      sourceAddress.toString().cstr());
   }
   // Answered before the record is queued, since the PDU may be freed by another thread after the
   // put. Without a transport the inform is still queued, but unanswered.
   if (inform && (transport != nullptr))
      AnswerInform(*pdu, transport);
   auto trap = new SnmpTrap();
   // fetch_add returns the value before the addition; adding 1 gives this trap the counter's new
   // value, which keeps ids unique across threads.
   trap->id = s_trapId.fetch_add(1) + 1;
   // From here the record owns the PDU, so the caller must not free it.
   trap->pdu.reset(pdu);
   trap->timestamp = time(nullptr);
   trap->sourceAddress = sourceAddress;
   trap->zoneUIN = zoneUIN;
   trap->sourcePort = sourcePort;
   trap->isInformRequest = inform;
   s_processingQueue.put(trap);
}

std::vector<QueuedSnmpTrap> TakeQueuedSnmpTraps()
{
   std::vector<QueuedSnmpTrap> taken;
   // Ends at an empty queue or at the stop marker, and the marker is no record, so it must not be
   // read or deleted.
   for (SnmpTrap *trap = s_processingQueue.get(); (trap != nullptr) && (trap != ObjectQueue<SnmpTrap>::stopMarker());
        trap = s_processingQueue.get())
   {
      // The PDU moves to the result before its record is deleted; the id and timestamp are not
      // passed on.
      taken.push_back({std::move(trap->pdu), trap->sourceAddress, trap->zoneUIN, trap->sourcePort, trap->isInformRequest});
      delete trap;
   }
   return taken;
}
