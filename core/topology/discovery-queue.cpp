// The queue of addresses waiting for new-node processing; nothing takes
// them off yet, so an address stays queued, once per zone.
#include "ovcore-topology-discovery-queue.h"
#include "ovcore-topology-discovery.h"

#include <ovmutex.h>

#include <map>
#include <memory>
#include <utility>

namespace
{
Mutex s_lock;
std::map<std::pair<int32_t, std::wstring>, std::unique_ptr<DiscoveredAddress>> s_queue;

std::pair<int32_t, std::wstring> QueueKey(int32_t zoneUIN, const InetAddress &address)
{
   return {zoneUIN, address.toString().cstr()};
}
} // namespace

void EnqueueDiscoveredAddress(DiscoveredAddress *address)
{
   std::unique_ptr<DiscoveredAddress> owned(address);
   LockGuard guard(s_lock);
   s_queue.emplace(QueueKey(address->zoneUIN, address->ipAddr), std::move(owned));
}

bool IsDiscoveredAddressQueued(int32_t zoneUIN, const InetAddress &address)
{
   LockGuard guard(s_lock);
   return s_queue.count(QueueKey(zoneUIN, address)) > 0;
}

uint32_t GetDiscoveryPollerQueueSize()
{
   LockGuard guard(s_lock);
   return static_cast<uint32_t>(s_queue.size());
}
