// One token bucket per source address of agent configuration requests,
// forgotten once it has been idle long enough to be full again.
#include "agent-config-rate-limit.h"

#include <ovtokenbucket.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace
{
constexpr double AGENT_CONFIG_REQUESTS_PER_SECOND = 1.0;
constexpr int64_t BUCKET_REFILL_MS = static_cast<int64_t>(AGENT_CONFIG_REQUEST_BURST * 1000 / AGENT_CONFIG_REQUESTS_PER_SECOND);
// Above this many addresses the full buckets are dropped.
constexpr size_t MAX_TRACKED_ADDRESSES = 4096;

struct SourceBucket
{
   std::unique_ptr<TokenBucket> bucket;
   int64_t lastRequest;
};

std::mutex s_agentConfigSourcesLock;
std::map<std::wstring, SourceBucket> s_agentConfigSources;

void ForgetFullBuckets(int64_t now)
{
   for (auto entry = s_agentConfigSources.begin(); entry != s_agentConfigSources.end();)
   {
      if (now - entry->second.lastRequest >= BUCKET_REFILL_MS)
         entry = s_agentConfigSources.erase(entry);
      else
         ++entry;
   }
}
} // namespace

bool AdmitAgentConfigRequest(const InetAddress &source, int64_t now)
{
   std::wstring address(source.toString().cstr());
   std::lock_guard<std::mutex> guard(s_agentConfigSourcesLock);
   if (s_agentConfigSources.size() >= MAX_TRACKED_ADDRESSES)
      ForgetFullBuckets(now);
   auto entry = s_agentConfigSources.find(address);
   if (entry == s_agentConfigSources.end())
      entry = s_agentConfigSources
                  .emplace(address, SourceBucket{std::make_unique<TokenBucket>(AGENT_CONFIG_REQUEST_BURST, AGENT_CONFIG_REQUESTS_PER_SECOND, now), now})
                  .first;
   entry->second.lastRequest = now;
   return entry->second.bucket->consume(now);
}
