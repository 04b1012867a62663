#include "ovcore-comm-snmp-traps.h"
#include "ovcore-comm-traffic.h"

#include <ovlog.h>
#include <ovsnmp.h>

#include <atomic>
#include <cstring>
#include <mutex>

#define DEBUG_TAG L"snmp.trap"
#define MAX_CONTEXT_NAME 255

static std::atomic<uint64_t> s_receivedTraps{0};
static std::mutex s_queueLock;
static std::vector<QueuedSnmpTrap> s_queue;

uint64_t GetReceivedSnmpTrapCount()
{
   return s_receivedTraps.load(std::memory_order_relaxed);
}

// A sender of an inform waits for this response and sends again without it.
static void AnswerInform(const SNMP_PDU &inform, SNMP_Transport *transport)
{
   SNMP_PDU response(SNMP_RESPONSE, inform.getRequestId(), inform.getVersion());
   SNMP_SecurityContext *context = transport->getSecurityContext();
   if ((context != nullptr) &&
       ((context->getSecurityModel() == SNMP_SECURITY_MODEL_USM) || (context->getCommunity()[0] != 0)))
      context->setContextName(nullptr);
   else
      transport->setSecurityContext(new SNMP_SecurityContext(inform.getCommunity()));
   response.setMessageId(inform.getMessageId());
   response.setContextEngineId(inform.getContextEngineId(), inform.getContextEngineIdLength());
   char contextName[MAX_CONTEXT_NAME + 1];
   strncpy(contextName, inform.getContextName(), MAX_CONTEXT_NAME);
   contextName[MAX_CONTEXT_NAME] = 0;
   response.setContextName(contextName);
   transport->sendMessage(&response, 0);
}

void EnqueueSnmpTrap(SNMP_PDU *pdu, const InetAddress &sourceAddress, int32_t zoneUIN, uint16_t sourcePort, SNMP_Transport *transport)
{
   s_receivedTraps.fetch_add(1, std::memory_order_relaxed);
   bool inform = pdu->getCommand() == SNMP_INFORM_REQUEST;
   wchar_t trapOid[1024] = L"";
   if (pdu->getTrapId().isValid())
      pdu->getTrapId().toString(trapOid, 1024);
   ovlog_debug_tag(DEBUG_TAG, 4, L"Received SNMP %ls %ls from %ls", inform ? L"INFORM-REQUEST" : L"TRAP", trapOid,
                   sourceAddress.toString().cstr());
   if (inform && (transport != nullptr))
      AnswerInform(*pdu, transport);
   std::lock_guard<std::mutex> guard(s_queueLock);
   s_queue.push_back({std::unique_ptr<SNMP_PDU>(pdu), sourceAddress, zoneUIN, sourcePort, inform});
}

std::vector<QueuedSnmpTrap> TakeQueuedSnmpTraps()
{
   std::lock_guard<std::mutex> guard(s_queueLock);
   std::vector<QueuedSnmpTrap> taken;
   taken.swap(s_queue);
   return taken;
}
