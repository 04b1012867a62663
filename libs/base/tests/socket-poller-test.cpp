// The background socket poller: each outcome reported once, a callback that waits again until
// the peer closes, many sockets at once, bad descriptors and late registrations.
#include <gtest/gtest.h>
#include "ovsockpoll.h"
#include <condition_variable>
#include <mutex>
#include <sys/socket.h>

namespace
{

// Outcomes reported to one context, in order, with a wait for the next one.
class Recorder
{
   std::mutex m_mutex;
   std::condition_variable m_changed;
   std::vector<BackgroundSocketPollResult> m_results;

 public:
   BackgroundSocketPoller *poller = nullptr;
   SOCKET reRegisterSocket = INVALID_SOCKET; // read and wait again until the peer closes
   std::string received;

   void add(BackgroundSocketPollResult r)
   {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_results.push_back(r);
      m_changed.notify_all();
   }

   // Results once `count` of them arrived, or what arrived within 10 s.
   std::vector<BackgroundSocketPollResult> waitFor(size_t count)
   {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_results.size() >= count; });
      return m_results;
   }
};

void OnPoll(BackgroundSocketPollResult result, SOCKET s, Recorder *recorder)
{
   if ((result == BackgroundSocketPollResult::SUCCESS) && (s == recorder->reRegisterSocket))
   {
      char buffer[64];
      ssize_t n = recv(s, buffer, sizeof(buffer), 0);
      if (n > 0)
      {
         recorder->received.append(buffer, static_cast<size_t>(n));
         recorder->poller->poll(s, INFINITE, OnPoll, recorder);
         return;
      }
   }
   recorder->add(result);
}

struct SocketPair
{
   SOCKET fd[2];
   SocketPair() { socketpair(AF_UNIX, SOCK_STREAM, 0, fd); }
   ~SocketPair()
   {
      closesocket(fd[0]);
      closesocket(fd[1]);
   }
};

using R = BackgroundSocketPollResult;

} // namespace

TEST(BackgroundSocketPoller, ReportsEachOutcomeOnce)
{
   BackgroundSocketPoller poller;
   SocketPair ready, silent, cancelled;
   Recorder onReady, onTimeout, onCancel;

   ASSERT_EQ(send(ready.fd[1], "x", 1, 0), 1);
   poller.poll(ready.fd[0], 10000, OnPoll, &onReady);
   poller.poll(silent.fd[0], 50, OnPoll, &onTimeout);
   poller.poll(cancelled.fd[0], INFINITE, OnPoll, &onCancel);
   EXPECT_TRUE(poller.cancel(cancelled.fd[0]));
   EXPECT_FALSE(poller.cancel(silent.fd[1])); // nothing pending on it

   EXPECT_EQ(onReady.waitFor(1), std::vector<R>{R::SUCCESS});
   EXPECT_EQ(onTimeout.waitFor(1), std::vector<R>{R::TIMEOUT});
   EXPECT_EQ(onCancel.waitFor(1), std::vector<R>{R::CANCELLED});

   // A late cancel finds nothing and reports nothing more; shutdown joins the
   // poller's thread, so every report has been made by then.
   EXPECT_FALSE(poller.cancel(cancelled.fd[0]));
   poller.shutdown();
   EXPECT_EQ(onCancel.waitFor(0).size(), 1u);
   EXPECT_EQ(onReady.waitFor(0).size(), 1u);
   EXPECT_EQ(onTimeout.waitFor(0).size(), 1u);
}

TEST(BackgroundSocketPoller, CallbackWaitsAgainUntilPeerCloses)
{
   BackgroundSocketPoller poller;
   SocketPair pair;
   Recorder recorder;
   recorder.poller = &poller;
   recorder.reRegisterSocket = pair.fd[0];

   poller.poll(pair.fd[0], INFINITE, OnPoll, &recorder);
   for (const char *chunk : {"one ", "two ", "three"})
   {
      ASSERT_EQ(send(pair.fd[1], chunk, strlen(chunk), 0), static_cast<ssize_t>(strlen(chunk)));
   }
   shutdown(pair.fd[1], SHUT_WR);

   // End of stream is a readable socket: the reader learns of it by reading 0.
   EXPECT_EQ(recorder.waitFor(1), std::vector<R>{R::SUCCESS});
   EXPECT_EQ(recorder.received, "one two three");
}

TEST(BackgroundSocketPoller, ManySocketsAtOnce)
{
   BackgroundSocketPoller poller;
   std::vector<std::unique_ptr<SocketPair>> pairs;
   std::vector<std::unique_ptr<Recorder>> recorders;
   for (int i = 0; i < 100; i++)
   {
      pairs.push_back(std::make_unique<SocketPair>());
      recorders.push_back(std::make_unique<Recorder>());
      poller.poll(pairs.back()->fd[0], 30000, OnPoll, recorders.back().get());
   }
   for (int i = 0; i < 100; i += 2)
      ASSERT_EQ(send(pairs[i]->fd[1], "x", 1, 0), 1);
   for (int i = 0; i < 100; i += 2)
      EXPECT_EQ(recorders[i]->waitFor(1), std::vector<R>{R::SUCCESS}) << i;

   poller.shutdown();
   for (int i = 1; i < 100; i += 2)
      EXPECT_EQ(recorders[i]->waitFor(1), std::vector<R>{R::SHUTDOWN}) << i;
}

TEST(BackgroundSocketPoller, BadDescriptorAndLateRegistration)
{
   BackgroundSocketPoller poller;
   Recorder bad, late;
   SOCKET closed = socket(AF_INET, SOCK_STREAM, 0);
   closesocket(closed);
   poller.poll(closed, 10000, OnPoll, &bad);
   EXPECT_EQ(bad.waitFor(1), std::vector<R>{R::FAILURE});

   poller.shutdown();
   EXPECT_TRUE(poller.isShutdown());
   SocketPair pair;
   poller.poll(pair.fd[0], INFINITE, OnPoll, &late);
   EXPECT_EQ(late.waitFor(1), std::vector<R>{R::SHUTDOWN});
}
