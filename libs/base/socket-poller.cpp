// Background socket poller: one thread, one epoll set that keeps every
// socket it has watched, each armed for one readiness report at a time, and
// an eventfd in the set that wakes the thread whenever the waits change.
// Keeping the set saves handing the kernel every socket on each round, which
// with tens of busy connections a poller was spending most of its time on.
#include "ovsockpoll.h"
#include "ovlog.h"
#include <cerrno>
#include <chrono>
#include <sys/eventfd.h>

#define DEBUG_TAG L"net.poller"

static const int MAX_EVENTS_PER_ROUND = 64;

static int64_t NowMs()
{
   return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

BackgroundSocketPoller::BackgroundSocketPoller() : m_nextId(1), m_shutdown(false)
{
   m_wakeupFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
   m_epollFd = epoll_create1(EPOLL_CLOEXEC);
   struct epoll_event wakeupEvent = {};
   wakeupEvent.events = EPOLLIN;
   wakeupEvent.data.fd = m_wakeupFd;
   if ((m_wakeupFd == -1) || (m_epollFd == -1) || (epoll_ctl(m_epollFd, EPOLL_CTL_ADD, m_wakeupFd, &wakeupEvent) == -1))
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Cannot create wake-up or epoll descriptor for background socket poller (%s)",
                      strerror(errno));
      m_shutdown = true;
      return;
   }
   m_thread = std::thread(&BackgroundSocketPoller::workerThread, this);
}

BackgroundSocketPoller::~BackgroundSocketPoller()
{
   shutdown();
   if (m_wakeupFd != -1)
      close(m_wakeupFd);
   if (m_epollFd != -1)
      close(m_epollFd);
}

void BackgroundSocketPoller::wakeup()
{
   uint64_t one = 1;
   ssize_t rc = write(m_wakeupFd, &one, sizeof(one));
   (void)rc; // a full counter already means a pending wake-up
}

void BackgroundSocketPoller::poll(SOCKET s, uint32_t timeoutMs, std::function<void(BackgroundSocketPollResult, SOCKET)> handler)
{
   m_mutex.lock();
   if (m_shutdown)
   {
      m_mutex.unlock();
      handler(BackgroundSocketPollResult::SHUTDOWN, s);
      return;
   }
   int64_t deadline = (timeoutMs == INFINITE) ? -1 : NowMs() + timeoutMs;
   m_requests.push_back(Request{m_nextId++, s, deadline, std::move(handler), false, false});
   // A descriptor that cannot be watched fails on the poller's thread, as
   // every outcome is reported there.
   m_requests.back().failed = !watch(s);
   m_mutex.unlock();
   // A callback that waits again runs on the poller's thread, which collects
   // the new wait before it polls again: waking itself would cost a round.
   if (std::this_thread::get_id() != m_thread.get_id())
      wakeup();
}

bool BackgroundSocketPoller::cancel(SOCKET s)
{
   bool found = false;
   m_mutex.lock();
   for (Request &r : m_requests)
   {
      if ((r.socket == s) && !r.cancelled)
      {
         r.cancelled = true;
         found = true;
      }
   }
   m_mutex.unlock();
   if (found)
      wakeup();
   return found;
}

void BackgroundSocketPoller::shutdown()
{
   m_mutex.lock();
   m_shutdown = true;
   m_mutex.unlock();
   if (!m_thread.joinable())
      return;
   wakeup();
   // From a callback the loop ends on its own once the callback returns; the
   // destructor, which may not run on the poller's thread, joins it then.
   if (m_thread.get_id() != std::this_thread::get_id())
      m_thread.join();
}

bool BackgroundSocketPoller::isShutdown()
{
   LockGuard lock(m_mutex);
   return m_shutdown;
}

void BackgroundSocketPoller::deliver(const std::vector<Outcome> &outcomes)
{
   for (const Outcome &o : outcomes)
      o.request.handler(o.result, o.request.socket);
}

// Arms the socket for one readiness report. A socket stays in the set once
// watched: the kernel drops it when it is closed, so a descriptor number
// reused by a new socket is added anew, and an armed socket nobody waits on
// any more reports once and is ignored. Removing sockets instead could remove
// the next owner's socket under a reused number. Caller holds m_mutex.
bool BackgroundSocketPoller::watch(SOCKET s)
{
   struct epoll_event event = {};
   event.events = EPOLLIN | EPOLLONESHOT;
   event.data.fd = s;
   if (epoll_ctl(m_epollFd, EPOLL_CTL_MOD, s, &event) == 0)
      return true;
   return (errno == ENOENT) && (epoll_ctl(m_epollFd, EPOLL_CTL_ADD, s, &event) == 0);
}

// Takes cancelled, failed and expired waits out of the list. Returns the
// wait time-out in milliseconds (-1 for none).
int BackgroundSocketPoller::collectDue(std::vector<Outcome> *due)
{
   int64_t now = NowMs();
   int64_t nearest = -1;
   for (auto it = m_requests.begin(); it != m_requests.end();)
   {
      if (it->cancelled || it->failed || ((it->deadline != -1) && (it->deadline <= now)))
      {
         BackgroundSocketPollResult result = it->cancelled ? BackgroundSocketPollResult::CANCELLED
                                             : it->failed  ? BackgroundSocketPollResult::FAILURE
                                                           : BackgroundSocketPollResult::TIMEOUT;
         due->push_back(Outcome{std::move(*it), result});
         it = m_requests.erase(it);
         continue;
      }
      if ((it->deadline != -1) && ((nearest == -1) || (it->deadline < nearest)))
         nearest = it->deadline;
      ++it;
   }
   return (nearest == -1) ? -1 : static_cast<int>(nearest - now);
}

// A readable hang-up or error is for the reader to discover. Every wait on
// a ready socket ends, as each of them asked for that socket.
void BackgroundSocketPoller::collectReady(const struct epoll_event *events, int count, std::vector<Outcome> *ready)
{
   for (int i = 0; i < count; i++)
   {
      SOCKET s = events[i].data.fd;
      if (s == m_wakeupFd)
      {
         uint64_t counter;
         ssize_t rc = read(m_wakeupFd, &counter, sizeof(counter));
         (void)rc; // only clears the counter
         continue;
      }
      for (auto it = m_requests.begin(); it != m_requests.end();)
      {
         if (it->socket != s)
         {
            ++it;
            continue;
         }
         BackgroundSocketPollResult result = it->cancelled ? BackgroundSocketPollResult::CANCELLED : BackgroundSocketPollResult::SUCCESS;
         ready->push_back(Outcome{std::move(*it), result});
         it = m_requests.erase(it);
      }
   }
}

void BackgroundSocketPoller::workerThread()
{
   struct epoll_event events[MAX_EVENTS_PER_ROUND];
   std::vector<Outcome> outcomes;
   while (true)
   {
      outcomes.clear();
      m_mutex.lock();
      if (m_shutdown)
         break;
      int timeout = collectDue(&outcomes);
      m_mutex.unlock();
      if (!outcomes.empty())
      {
         deliver(outcomes);
         continue;
      }

      int count = epoll_wait(m_epollFd, events, MAX_EVENTS_PER_ROUND, timeout);
      if (count < 0)
      {
         if (errno != EINTR)
            ovlog_debug_tag(DEBUG_TAG, 4, L"BackgroundSocketPoller: epoll_wait() failed (%s)", strerror(errno));
         continue;
      }

      m_mutex.lock();
      collectReady(events, count, &outcomes);
      m_mutex.unlock();
      deliver(outcomes);
   }

   // Still holding the lock from the loop: no new wait can be added now.
   for (Request &r : m_requests)
      outcomes.push_back(Outcome{std::move(r), BackgroundSocketPollResult::SHUTDOWN});
   m_requests.clear();
   m_mutex.unlock();
   deliver(outcomes);
}
