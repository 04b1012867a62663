// Address range scans asked for by clients: active discovery started by
// hand and the interactive scan of one range, both answered from the canned
// hosts a test sets until the probes are built.
#include "ovcore-topology-discovery.h"
#include "ovcore-topology-range-scan.h"

#include <ovlog.h>
#include <ovrcc.h>
#include <ovshutdown.h>
#include <ovsrv-agent-errors.h>

#include <memory>
#include <mutex>
#include <optional>

#define DEBUG_TAG L"topology.discovery"

static std::mutex s_cannedAnswerLock;
static std::optional<NetworkScanCannedAnswer> s_cannedAnswer;

void SetNetworkScanCannedAnswer(const NetworkScanCannedAnswer *answer)
{
   std::lock_guard<std::mutex> lock(s_cannedAnswerLock);
   if (answer != nullptr)
      s_cannedAnswer = *answer;
   else
      s_cannedAnswer.reset();
}

static std::optional<NetworkScanCannedAnswer> CannedAnswer()
{
   std::lock_guard<std::mutex> lock(s_cannedAnswerLock);
   return s_cannedAnswer;
}

uint32_t ScanNetworkRangeInteractive(const NetworkScanContext &context)
{
   std::optional<NetworkScanCannedAnswer> answer = CannedAnswer();
   if (!answer.has_value())
   {
      context.reportError(RCC_NOT_IMPLEMENTED);
      return 0;
   }
   if (answer->rangeScanned)
      answer->rangeScanned(context.rangeStart, context.rangeEnd, context.zoneUIN);
   if (answer->error != 0)
   {
      context.reportError(answer->error);
      return 0;
   }
   uint32_t reported = 0;
   for (const auto &[address, record] : answer->hosts)
   {
      if (context.isCancelled())
         return reported;
      if (!address.inRange(context.rangeStart, context.rangeEnd))
         continue;
      context.hostFound(address, record);
      reported++;
   }
   for (const auto &[probe, agentError] : answer->probeFailures)
      context.reportProbeFailure(probe, AgentErrorToRCC(agentError));
   return reported;
}

static void ScanDiscoveryRange(const InetAddressListElement &range, const NetworkScanCannedAnswer &answer)
{
   InetAddress first = range.getFirstAddress();
   InetAddress last = range.getLastAddress();
   ovlog_debug_tag(DEBUG_TAG, 4, L"Manual active discovery of %s", range.toString().cstr());
   if (answer.rangeScanned)
      answer.rangeScanned(first, last, range.getZoneUIN());
   for (const auto &host : answer.hosts)
   {
      if (host.first.inRange(first, last))
         CheckPotentialNode(host.first, range.getZoneUIN(), DA_SRC_ACTIVE_DISCOVERY, 0);
   }
}

void RunManualActiveDiscovery(ObjectArray<InetAddressListElement> *ranges)
{
   std::unique_ptr<ObjectArray<InetAddressListElement>> owned(ranges);
   std::optional<NetworkScanCannedAnswer> answer = CannedAnswer();
   if (!answer.has_value())
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"Manual active discovery: address range probes are not available, nothing scanned");
      return;
   }
   for (int i = 0; (i < owned->size()) && !IsShutdownInProgress(); i++)
      ScanDiscoveryRange(*owned->get(i), *answer);
}
