// The set of queued discovered addresses and the stage-2 queue, and the
// hand-over of an admitted address to stage 1 on the pool "DISCOVERY".
#include "ovcore-topology-discovery-queue.h"
#include "ovcore-topology-discovery.h"

#include <ovhash.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovqueue.h>
#include <ovthreadpool.h>

#include <atomic>

#define DEBUG_TAG L"poll.discovery"

namespace
{
Mutex s_setLock;
HashSet<DiscoveredAddressKey> s_queuedAddresses;
ObjectQueue<DiscoveredAddress> s_stage2Queue(1024, Ownership::True);
std::atomic<DiscoveryStage1Job> s_stage1Job{nullptr};
std::atomic<uint64_t> s_droppedCount{0};

enum class KeyAdmission
{
   ADDED,
   ALREADY_QUEUED,
   SET_FULL
};

KeyAdmission PutKey(const DiscoveredAddressKey &key)
{
   LockGuard guard(s_setLock);
   if (s_queuedAddresses.contains(key))
      return KeyAdmission::ALREADY_QUEUED;
   if (s_queuedAddresses.size() >= static_cast<int>(DISCOVERY_QUEUE_LIMIT))
      return KeyAdmission::SET_FULL;
   s_queuedAddresses.put(key);
   return KeyAdmission::ADDED;
}

void ClearKeys()
{
   LockGuard guard(s_setLock);
   s_queuedAddresses.clear();
}
} // namespace

void SetDiscoveryStage1Job(DiscoveryStage1Job job)
{
   s_stage1Job.store(job);
}

void EnqueueDiscoveredAddress(DiscoveredAddress *address)
{
   DiscoveryStage1Job job = s_stage1Job.load();
   ThreadPool *pool = ThreadPoolGetByName(L"DISCOVERY");
   if (job == nullptr || pool == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"Discovered address %ls dropped (discovery pipeline is not running)",
                      address->ipAddr.toString().cstr());
      delete address;
      return;
   }
   KeyAdmission admission = PutKey(DiscoveredAddressKey(*address));
   if (admission == KeyAdmission::ALREADY_QUEUED)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"Discovered address %ls dropped (already queued for polling)", address->ipAddr.toString().cstr());
      delete address;
      return;
   }
   if (admission == KeyAdmission::SET_FULL)
   {
      uint64_t dropped = ++s_droppedCount;
      ovlog_debug_tag(DEBUG_TAG, 3, L"Discovered address %ls dropped (%u addresses already queued; %llu dropped so far)",
                      address->ipAddr.toString().cstr(), DISCOVERY_QUEUE_LIMIT, static_cast<unsigned long long>(dropped));
      delete address;
      return;
   }
   ThreadPoolExecute(pool, job, address);
}

bool IsDiscoveredAddressQueued(int32_t zoneUIN, const InetAddress &address)
{
   LockGuard guard(s_setLock);
   return s_queuedAddresses.contains(DiscoveredAddressKey(zoneUIN, address));
}

bool IsDiscoveredAddressQueued(const DiscoveredAddress &record)
{
   return IsDiscoveredAddressQueued(record.zoneUIN, record.ipAddr);
}

void ReleaseDiscoveredAddress(const DiscoveredAddress &record)
{
   LockGuard guard(s_setLock);
   s_queuedAddresses.remove(DiscoveredAddressKey(record));
}

uint64_t GetDroppedDiscoveredAddressCount()
{
   return s_droppedCount.load();
}

void PutDiscoveredAddressForStage2(DiscoveredAddress *record)
{
   s_stage2Queue.put(record);
}

DiscoveredAddress *TakeDiscoveredAddressForStage2()
{
   DiscoveredAddress *record = s_stage2Queue.getOrBlock();
   return (record == ObjectQueue<DiscoveredAddress>::stopMarker()) ? nullptr : record;
}

void ClearDiscoveryQueues()
{
   s_stage2Queue.clear();
   ClearKeys();
}

void StopDiscoveryQueues()
{
   ClearDiscoveryQueues();
   s_stage2Queue.putStopMarker();
}

// Stage-2 records, stage-1 jobs waiting for a thread, and the pool's
// delayed work, which is the pool's other queued work.
uint32_t GetDiscoveryPollerQueueSize()
{
   uint64_t size = s_stage2Queue.size();
   ThreadPoolInfo info;
   if (ThreadPoolGetInfo(L"DISCOVERY", &info))
   {
      if (info.activeRequests > info.curThreads)
         size += static_cast<uint64_t>(info.activeRequests - info.curThreads);
      size += static_cast<uint64_t>(info.scheduledRequests);
   }
   return static_cast<uint32_t>(size);
}
