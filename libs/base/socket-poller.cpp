// Background socket poller: one thread, one poll() over every pending wait,
// and an eventfd that wakes the thread whenever the set of waits changes.
#include "ovsockpoll.h"
#include "ovlog.h"
#include <cerrno>
#include <chrono>
#include <sys/eventfd.h>

#define DEBUG_TAG L"net.poller"

static int64_t NowMs()
{
   return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

BackgroundSocketPoller::BackgroundSocketPoller() : m_nextId(1), m_shutdown(false)
{
   m_wakeupFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
   if (m_wakeupFd == -1)
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Cannot create wake-up descriptor for background socket poller (%s)", strerror(errno));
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
   m_requests.push_back(Request{m_nextId++, s, deadline, std::move(handler), false});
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

// Takes cancelled and expired waits out of the list and fills the poll set
// with the rest. Returns the poll time-out in milliseconds (-1 for none).
int BackgroundSocketPoller::collectDue(std::vector<Outcome> *due, std::vector<struct pollfd> *fds, std::vector<uint64_t> *ids)
{
   int64_t now = NowMs();
   int64_t nearest = -1;
   fds->assign(1, pollfd{m_wakeupFd, POLLIN, 0});
   ids->assign(1, 0);
   for (auto it = m_requests.begin(); it != m_requests.end();)
   {
      if (it->cancelled || ((it->deadline != -1) && (it->deadline <= now)))
      {
         BackgroundSocketPollResult result = it->cancelled ? BackgroundSocketPollResult::CANCELLED : BackgroundSocketPollResult::TIMEOUT;
         due->push_back(Outcome{std::move(*it), result});
         it = m_requests.erase(it);
         continue;
      }
      if ((it->deadline != -1) && ((nearest == -1) || (it->deadline < nearest)))
         nearest = it->deadline;
      fds->push_back(pollfd{it->socket, POLLIN, 0});
      ids->push_back(it->id);
      ++it;
   }
   return (nearest == -1) ? -1 : static_cast<int>(nearest - now);
}

void BackgroundSocketPoller::collectReady(const std::vector<struct pollfd> &fds, const std::vector<uint64_t> &ids,
                                          std::vector<Outcome> *ready)
{
   for (size_t i = 1; i < fds.size(); i++)
   {
      if (fds[i].revents == 0)
         continue;
      // A readable hang-up or error is for the reader to discover; only an
      // unusable descriptor is a failure of the wait itself.
      BackgroundSocketPollResult result =
          (fds[i].revents & POLLNVAL) ? BackgroundSocketPollResult::FAILURE : BackgroundSocketPollResult::SUCCESS;
      for (auto it = m_requests.begin(); it != m_requests.end(); ++it)
      {
         if (it->id == ids[i])
         {
            if (it->cancelled)
               result = BackgroundSocketPollResult::CANCELLED;
            ready->push_back(Outcome{std::move(*it), result});
            m_requests.erase(it);
            break;
         }
      }
   }
}

void BackgroundSocketPoller::workerThread()
{
   std::vector<struct pollfd> fds;
   std::vector<uint64_t> ids;
   std::vector<Outcome> outcomes;
   while (true)
   {
      outcomes.clear();
      m_mutex.lock();
      if (m_shutdown)
         break;
      int timeout = collectDue(&outcomes, &fds, &ids);
      m_mutex.unlock();
      if (!outcomes.empty())
      {
         deliver(outcomes);
         continue;
      }

      if ((::poll(fds.data(), fds.size(), timeout) < 0) && (errno != EINTR))
         ovlog_debug_tag(DEBUG_TAG, 4, L"BackgroundSocketPoller: poll() failed (%s)", strerror(errno));
      if (fds[0].revents != 0)
      {
         uint64_t count;
         ssize_t rc = read(m_wakeupFd, &count, sizeof(count));
         (void)rc; // only clears the counter
      }

      m_mutex.lock();
      collectReady(fds, ids, &outcomes);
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
