// The interactive scan of one range asked for by a client, answered from
// the canned hosts a test sets until its probes are built.
#include "ovcore-topology-range-scan.h"

#include <ovrcc.h>
#include <ovsrv-agent-errors.h>

#include <mutex>
#include <optional>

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
