// What a node's agent told of itself and how far it has got, in memory
// unless noted: its platform and version, when it last answered and
// restarted, its TLS demand, the ids of what it sends on its own, the
// reconciliation of its offline data, the traffic of its links and the
// uploads of its data collection configuration.
//
// Thread-safety: a member of its node, under the node's mutex; the atomic
// members are updated by any thread without it.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <ovstring.h>

class AgentConnectionEx;

// The agent's progress in sending what it collected offline: the values
// still to come, the agent's own time and a smoothed rate of values per
// second since the baseline.
struct NodeDataReconciliation
{
   bool inProgress = false;
   int64_t backlog = 0;
   int64_t agentValue = 0;
   int64_t lastUpdate = 0;
   double rate = 0;
   int64_t baselineBacklog = 0;
   int64_t baselineTime = 0;
};

struct NodeAgentState
{
   // The agent's platform ("windows-x64"), stored; and the platform name
   // the agent reports of itself.
   String platformName;
   String agentPlatformName;
   String version;
   time_t lastCommTime = 0;
   time_t restartTime = 0;
   // The agent refused a plain connection; never saved.
   bool requiresTls = false;
   uint8_t certificateMismatchFingerprint[32] = {};
   // The JSON schema of the agent's AI tools; empty when it has none.
   String aiToolsSchema;
   // The connection the agent sends followed files' changes on.
   std::shared_ptr<AgentConnectionEx> fileUpdateConnection;
   // The highest id accepted so far of each kind the agent sends.
   uint64_t lastTrapId = 0;
   uint64_t lastSyslogMessageId = 0;
   uint64_t lastWindowsEventId = 0;
   uint64_t lastPushRequestId = 0;
   uint32_t lastSnmpTrapId = 0;
   std::unique_ptr<NodeDataReconciliation> reconciliation;
   std::atomic<uint64_t> bytesSent{0};
   std::atomic<uint64_t> bytesReceived{0};
   // Uploads scheduled and not yet started (0 or 1), when the last one
   // failed (NodesNow seconds, 0 never) and how many items the last sent.
   std::atomic<uint32_t> syncRequests{0};
   std::atomic<time_t> lastSyncFailure{0};
   std::atomic<uint32_t> syncItemCount{0};
};
