// A shared background poller: one thread waits on many sockets at once and
// calls back when a socket can be read, so that connections need no reader
// thread of their own.
//
// poll registers one wait; its callback runs exactly once, on the poller's
// thread, with the outcome. A callback may register the next wait for its
// socket (the usual "read what arrived, then wait again" loop), and may call
// cancel, but must not destroy the poller. The poller never owns or closes
// the sockets; a socket closed while it is waited on is no longer watched,
// so its wait ends by time-out or cancel: cancel before closing.
//
// All operations are thread-safe. Destroying the poller (or shutdown) ends
// every pending wait with BackgroundSocketPollResult::SHUTDOWN.
#pragma once

#include "ovsocket.h"
#include <atomic>
#include <functional>
#include <memory>
#include <sys/epoll.h>
#include <thread>
#include <vector>

enum class BackgroundSocketPollResult
{
   SUCCESS = 0, // readable: data, end of stream or a pending error to read
   TIMEOUT = 1,
   FAILURE = 2, // the descriptor cannot be watched (not open) when the wait starts
   CANCELLED = 3,
   SHUTDOWN = 4
};

typedef void (*BackgroundSocketPollCallback)(BackgroundSocketPollResult result, SOCKET s, void *context);

class BackgroundSocketPoller
{
   struct Request
   {
      uint64_t id;
      SOCKET socket;
      int64_t deadline; // steady-clock milliseconds, -1 for none
      std::function<void(BackgroundSocketPollResult, SOCKET)> handler;
      bool cancelled;
      bool failed; // the descriptor could not be watched
   };
   struct Outcome
   {
      Request request;
      BackgroundSocketPollResult result;
   };

   Mutex m_mutex;
   std::vector<Request> m_requests;
   uint64_t m_nextId;
   bool m_shutdown;
   int m_wakeupFd;
   int m_epollFd;
   std::thread m_thread;

   void wakeup();
   void workerThread();
   bool watch(SOCKET s);
   int collectDue(std::vector<Outcome> *due);
   void collectReady(const struct epoll_event *events, int count, std::vector<Outcome> *ready);
   static void deliver(const std::vector<Outcome> &outcomes);

 public:
   BackgroundSocketPoller();
   ~BackgroundSocketPoller();
   BackgroundSocketPoller(const BackgroundSocketPoller &) = delete;
   BackgroundSocketPoller &operator=(const BackgroundSocketPoller &) = delete;

   // Waits up to timeoutMs (INFINITE for no limit) for the socket to become
   // readable. After shutdown the callback runs at once, on the caller's thread.
   void poll(SOCKET s, uint32_t timeoutMs, std::function<void(BackgroundSocketPollResult, SOCKET)> handler);
   void poll(SOCKET s, uint32_t timeoutMs, BackgroundSocketPollCallback callback, void *context)
   {
      poll(s, timeoutMs, [callback, context](BackgroundSocketPollResult r, SOCKET fd) { callback(r, fd, context); });
   }
   template <typename C> void poll(SOCKET s, uint32_t timeoutMs, void (*callback)(BackgroundSocketPollResult, SOCKET, C *), C *context)
   {
      poll(s, timeoutMs, [callback, context](BackgroundSocketPollResult r, SOCKET fd) { callback(r, fd, context); });
   }

   // Ends the pending waits on the socket, which report CANCELLED; false when there was none.
   bool cancel(SOCKET s);

   // Stops the thread after ending every pending wait; later waits end at once.
   void shutdown();
   bool isShutdown();
};

// A poller shared by several connections, with the number of them using it.
struct BackgroundSocketPollerHandle
{
   BackgroundSocketPoller poller;
   std::atomic<int32_t> usageCount{0};
};

typedef std::vector<std::unique_ptr<BackgroundSocketPollerHandle>> SocketPollerList;

// The first poller of the list that carried fewer than maxSockets sockets,
// or a new one appended, which takes its first socket whatever maxSockets
// says; the usage count of the poller returned is raised. The caller keeps
// others from changing the list; the counts may change at the same time.
BackgroundSocketPollerHandle *TakeSocketPoller(SocketPollerList *list, int32_t maxSockets);
