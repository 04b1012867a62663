// Discovery reached from a client: active discovery started by hand over a
// list of ranges, and the interactive scan of one IPv4 range that streams
// every host found back to the client before the final reply.
#include "discovery-requests.h"

#include "system-right-gate.h"

#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"
#include "ovcore-nodes-range-scan.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovthreadpool.h>

#include <cwchar>
#include <vector>

namespace
{
constexpr uint32_t DISCOVERY_RANGE_BASE = 0x10000000;
constexpr uint32_t SCAN_ELEMENT_BASE = 0x7f000000;
constexpr uint32_t SCAN_PORT_BASE = 0x10000000;
constexpr uint32_t SCAN_HOST_PORT_BASE = 0x10000000;
constexpr uint32_t PROBE_FAILURE_BASE = 0x38000000;
constexpr uint64_t MAX_SCAN_ADDRESSES = 65536;

// Only ranges of IPv4 addresses from 0.0.0.1 up to 255.255.255.254 can be
// scanned; the answer to any other is the refusal's result code and text.
uint32_t CheckScanRange(const InetAddress &start, const InetAddress &end, OVCPMessage *refusal)
{
   if ((start.getFamily() != AF_INET) || (end.getFamily() != AF_INET))
   {
      refusal->setField(VID_ERROR_TEXT, L"Only IPv4 ranges are supported");
      return RCC_INVALID_IP_ADDRESS;
   }
   uint32_t first = start.getAddressV4();
   uint32_t last = end.getAddressV4();
   if ((last == 0xFFFFFFFF) || (first == 0) || (first > last))
   {
      refusal->setField(VID_ERROR_TEXT, L"Invalid address range");
      return RCC_INVALID_ARGUMENT;
   }
   uint64_t size = static_cast<uint64_t>(last) - first + 1;
   if (size > MAX_SCAN_ADDRESSES)
   {
      wchar_t text[256];
      swprintf(text, 256, L"Range size %u exceeds maximum of %u addresses", static_cast<uint32_t>(size),
               static_cast<uint32_t>(MAX_SCAN_ADDRESSES));
      refusal->setField(VID_ERROR_TEXT, text);
      return RCC_INVALID_ARGUMENT;
   }
   return RCC_SUCCESS;
}

uint32_t DiscoveryRangeField(int32_t index)
{
   return DISCOVERY_RANGE_BASE + static_cast<uint32_t>(index) * 10;
}

std::vector<uint16_t> ReadScanPorts(const OVCPMessage &request)
{
   std::vector<uint16_t> ports;
   uint32_t count = ReadListCount(request, VID_NUM_ELEMENTS);
   for (uint32_t i = 0; (i < count) && request.isFieldExist(SCAN_PORT_BASE + i); i++)
   {
      auto port = static_cast<uint16_t>(request.getFieldAsUInt32(SCAN_PORT_BASE + i) & 0xFFFF);
      if (port != 0)
         ports.push_back(port);
   }
   return ports;
}

void FillScanResult(OVCPMessage *msg, const InetAddress &address, const InteractiveScanRecord &record)
{
   msg->setField(VID_IP_ADDRESS, address);
   msg->setField(VID_FLAGS, record.protocols);
   if (record.nodeId != 0)
      msg->setField(VID_NODE_ID, record.nodeId);
   if (record.responseTime != 0)
      msg->setField(VID_RESPONSE_TIME, record.responseTime);
   if (record.agentPort != 0)
      msg->setField(VID_AGENT_PORT, static_cast<int16_t>(record.agentPort));
   if (record.snmpVersion >= 0)
      msg->setField(VID_SNMP_VERSION, record.snmpVersion);
   if (record.ports.empty())
      return;
   msg->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(record.ports.size()));
   for (size_t i = 0; i < record.ports.size(); i++)
      msg->setField(SCAN_HOST_PORT_BASE + static_cast<uint32_t>(i), static_cast<int16_t>(record.ports[i]));
}
} // namespace

void HandleStartActiveDiscovery(ClientSession &session, const OVCPMessage &request)
{
   if (!HoldsSystemRightOrRefuseIn(session, request, SYSTEM_ACCESS_ACTIVE_DISCOVERY, L"NETWORK",
                                   L"Access denied on manual active discovery"))
      return;
   int32_t count = request.getFieldAsInt32(VID_NUM_RECORDS);
   if (count <= 0)
   {
      session.sendResult(request.getId(), RCC_SUCCESS);
      return;
   }
   // The ranges end where the message's do: a count beyond them would
   // allocate elements without end.
   auto ranges = new ObjectArray<InetAddressListElement>(0, 16, Ownership::True);
   StringBuffer rangesText;
   for (int32_t i = 0; (i < count) && request.isFieldExist(DiscoveryRangeField(i)); i++)
   {
      auto range = new InetAddressListElement(request, DiscoveryRangeField(i));
      if (i > 0)
         rangesText.append(L", ");
      rangesText.append(range->toString());
      ranges->add(range);
   }
   ThreadPoolExecute(g_clientThreadPool, [ranges]() { RunManualActiveDiscovery(ranges); });
   session.writeAuditLog(L"NETWORK", true, 0, L"Manual active discovery started for ranges: %ls", rangesText.cstr());
   session.sendResult(request.getId(), RCC_SUCCESS);
}

void HandleScanNetworkRange(ClientSession &session, const OVCPMessage &request)
{
   if (!HoldsSystemRightOrRefuseIn(session, request, SYSTEM_ACCESS_ACTIVE_DISCOVERY, L"NETWORK", L"Access denied on network range scan"))
      return;
   InetAddressListElement element(request, SCAN_ELEMENT_BASE);
   if ((element.getZoneUIN() != 0) && (FindZoneByUIN(element.getZoneUIN()) == nullptr))
   {
      session.sendResult(request.getId(), RCC_INVALID_ZONE_ID);
      return;
   }
   InteractiveScanContext context;
   context.startAddress = element.getFirstAddress();
   context.endAddress = element.getLastAddress();
   OVCPMessage refusal(CMD_REQUEST_COMPLETED, request.getId());
   uint32_t rangeCheck = CheckScanRange(context.startAddress, context.endAddress, &refusal);
   if (rangeCheck != RCC_SUCCESS)
   {
      refusal.setField(VID_RCC, rangeCheck);
      session.sendMessage(refusal);
      return;
   }
   uint32_t size = context.endAddress.getAddressV4() - context.startAddress.getAddressV4() + 1;
   context.zoneUIN = element.getZoneUIN();
   context.flags = request.getFieldAsUInt32(VID_FLAGS);
   context.tcpPorts = ReadScanPorts(request);

   uint32_t requestId = request.getId();
   uint32_t error = 0;
   std::vector<uint32_t> probeFailures;
   context.onResult = [&session, requestId](const InetAddress &address, const InteractiveScanRecord &record)
   {
      OVCPMessage result(CMD_NETWORK_SCAN_RESULT, requestId);
      FillScanResult(&result, address, record);
      session.sendMessage(result);
   };
   context.isCancelled = [&session]() { return session.isClosing(); };
   context.onError = [&error](uint32_t code) { error = code; };
   context.onProbeError = [&probeFailures](uint32_t probe, uint32_t rcc)
   {
      probeFailures.push_back(probe);
      probeFailures.push_back(rcc);
   };

   String start = context.startAddress.toString();
   String end = context.endAddress.toString();
   session.writeAuditLog(
       L"NETWORK", true, 0, L"Network range scan started: %ls - %ls (zone=%d, %llu addresses, flags=0x%04x, %d TCP ports)", start.cstr(),
       end.cstr(), context.zoneUIN, static_cast<unsigned long long>(size), context.flags, static_cast<int>(context.tcpPorts.size()));
   session.debugPrintf(4, L"Network range scan %ls - %ls (zone=%d, %u addresses)", start.cstr(), end.cstr(), context.zoneUIN, size);

   uint32_t hostsReported = ScanNetworkRangeInteractive(context);

   OVCPMessage endOfResults(CMD_NETWORK_SCAN_RESULT, requestId);
   endOfResults.setEndOfSequence();
   session.sendMessage(endOfResults);

   OVCPMessage reply(CMD_REQUEST_COMPLETED, requestId);
   if (error != 0)
   {
      reply.setField(VID_RCC, error);
   }
   else
   {
      reply.setField(VID_RCC, RCC_SUCCESS);
      reply.setField(VID_NUM_RECORDS, hostsReported);
      reply.setField(VID_NUM_ELEMENTS, size);
      reply.setField(VID_NUM_PROBE_FAILURES, static_cast<uint32_t>(probeFailures.size() / 2));
      for (size_t i = 0; i < probeFailures.size(); i++)
         reply.setField(PROBE_FAILURE_BASE + static_cast<uint32_t>(i), probeFailures[i]);
   }
   session.sendMessage(reply);
   session.debugPrintf(4, L"Network range scan finished: %u hosts reported across %u addresses%ls", hostsReported, size,
                       ((session.getFlags() & CS_FLAG_TERMINATED) != 0) ? L" (session terminating)" : L"");
}
