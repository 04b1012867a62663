// Reply queue of a connection. A waiter registers under its code and id, so
// put hands a message straight to the one thread that asked for it instead
// of waking every requester of the connection.
#include "ovmsgwq.h"

#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <unordered_map>

namespace
{
typedef std::chrono::steady_clock WaitQueueClock;

uint64_t WaitQueueKey(uint16_t code, uint32_t id)
{
   return (static_cast<uint64_t>(code) << 32) | id;
}

struct HeldMessage
{
   uint64_t key;
   OVCPMessage *msg;
   WaitQueueClock::time_point arrival;
};

struct MessageWaiter
{
   std::condition_variable wakeup;
   OVCPMessage *msg = nullptr;
   bool released = false;
};
}

struct MsgWaitQueue::Impl
{
   std::mutex mutex;
   std::list<HeldMessage> held;
   std::unordered_multimap<uint64_t, MessageWaiter *> waiters;
   std::chrono::milliseconds holdTime;
   bool closed = false;

   explicit Impl(uint32_t holdTimeMs) : holdTime(holdTimeMs) {}

   void discardExpired(WaitQueueClock::time_point now)
   {
      while (!held.empty() && (now - held.front().arrival >= holdTime))
      {
         delete held.front().msg;
         held.pop_front();
      }
   }

   OVCPMessage *takeHeld(uint64_t key)
   {
      for (auto it = held.begin(); it != held.end(); ++it)
      {
         if (it->key == key)
         {
            OVCPMessage *msg = it->msg;
            held.erase(it);
            return msg;
         }
      }
      return nullptr;
   }

   bool handToWaiter(uint64_t key, OVCPMessage *msg)
   {
      auto range = waiters.equal_range(key);
      for (auto it = range.first; it != range.second; ++it)
      {
         if (it->second->msg == nullptr)
         {
            it->second->msg = msg;
            it->second->wakeup.notify_one();
            return true;
         }
      }
      return false;
   }

   void removeWaiter(uint64_t key, MessageWaiter *waiter)
   {
      auto range = waiters.equal_range(key);
      for (auto it = range.first; it != range.second; ++it)
      {
         if (it->second == waiter)
         {
            waiters.erase(it);
            return;
         }
      }
   }
};

MsgWaitQueue::MsgWaitQueue(uint32_t holdTimeMs) : m_impl(new Impl(holdTimeMs))
{
}

MsgWaitQueue::~MsgWaitQueue()
{
   clear();
   delete m_impl;
}

void MsgWaitQueue::put(OVCPMessage *msg)
{
   uint64_t key = WaitQueueKey(msg->getCode(), msg->getId());
   std::lock_guard<std::mutex> lock(m_impl->mutex);
   auto now = WaitQueueClock::now();
   m_impl->discardExpired(now);
   if (!m_impl->handToWaiter(key, msg))
      m_impl->held.push_back(HeldMessage{key, msg, now});
}

OVCPMessage *MsgWaitQueue::waitForMessage(uint16_t code, uint32_t id, uint32_t timeoutMs)
{
   uint64_t key = WaitQueueKey(code, id);
   std::unique_lock<std::mutex> lock(m_impl->mutex);
   OVCPMessage *msg = m_impl->takeHeld(key);
   if ((msg != nullptr) || (timeoutMs == 0) || m_impl->closed)
      return msg;

   MessageWaiter waiter;
   m_impl->waiters.emplace(key, &waiter);
   waiter.wakeup.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&waiter] { return (waiter.msg != nullptr) || waiter.released; });
   m_impl->removeWaiter(key, &waiter);
   return waiter.msg;
}

void MsgWaitQueue::releaseWaiters()
{
   std::lock_guard<std::mutex> lock(m_impl->mutex);
   m_impl->closed = true;
   for (auto &[key, waiter] : m_impl->waiters)
   {
      waiter->released = true;
      waiter->wakeup.notify_one();
   }
}

void MsgWaitQueue::reopen()
{
   std::lock_guard<std::mutex> lock(m_impl->mutex);
   m_impl->closed = false;
}

void MsgWaitQueue::clear()
{
   std::lock_guard<std::mutex> lock(m_impl->mutex);
   for (HeldMessage &h : m_impl->held)
      delete h.msg;
   m_impl->held.clear();
}
