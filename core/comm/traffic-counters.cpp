// The counts of bytes received from and sent to agents.
#include "ovcore-comm-traffic.h"

#include <atomic>

static std::atomic<uint64_t> s_agentBytesReceived{0};
static std::atomic<uint64_t> s_agentBytesSent{0};

uint64_t GetAgentBytesReceived()
{
   return s_agentBytesReceived.load(std::memory_order_relaxed);
}

uint64_t GetAgentBytesSent()
{
   return s_agentBytesSent.load(std::memory_order_relaxed);
}

void CountAgentBytesReceived(uint64_t bytes)
{
   s_agentBytesReceived.fetch_add(bytes, std::memory_order_relaxed);
}

void CountAgentBytesSent(uint64_t bytes)
{
   s_agentBytesSent.fetch_add(bytes, std::memory_order_relaxed);
}
