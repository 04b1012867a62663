// Thread pools: every request run and counted, growth within the maximum, batches and calls in
// order, serialised requests per key, delayed requests, the registry, resizing and idle workers.
#include <gtest/gtest.h>
#include "ovthreadpool.h"
#include "ovthread.h"
#include "ovtime.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

// Counts finished requests and lets a test wait for a number of them.
class Completion
{
   // Guards m_count, which workers raise while the test thread waits on it.
   std::mutex m_lock;
   std::condition_variable m_changed;
   int m_count = 0;

public:
   void done()
   {
      std::lock_guard<std::mutex> guard(m_lock);
      m_count++;
      // Notified with the lock still held: a waiter needs the lock to return, so it cannot leave
      // and let this object go out of scope while the call is still running.
      m_changed.notify_all();
   }
   // Generous limit: only a guard against hanging the test run.
   bool waitFor(int count)
   {
      std::unique_lock<std::mutex> guard(m_lock);
      // The count is looked at before the first wait, so requests finished earlier are not missed.
      // Returns false once the limit has passed with too few.
      return m_changed.wait_for(guard, std::chrono::seconds(30), [&] { return m_count >= count; });
   }
};

// Releases every waiter at once.
class Gate
{
   std::mutex m_lock;
   std::condition_variable m_opened;
   // Stays true once set, so a request that arrives after open() passes without waiting.
   bool m_open = false;

public:
   void open()
   {
      std::lock_guard<std::mutex> guard(m_lock);
      m_open = true;
      m_opened.notify_all();
   }
   void pass()
   {
      std::unique_lock<std::mutex> guard(m_lock);
      // The result is ignored: when the limit passes, the waiter goes on although the gate is
      // closed, so a worker is not held for good.
      m_opened.wait_for(guard, std::chrono::seconds(30), [&] { return m_open; });
   }
};

// Request body as a plain function with arguments of its own. It works through pointers, so sum
// and completion must outlive the requests.
static void AddTo(std::atomic<int> *sum, int value, Completion *completion)
{
   *sum += value;
   // Comes after the addition, so a test that has waited for the full count reads the finished
   // sum.
   completion->done();
}

TEST(ThreadPool, RunsEveryRequestAndCountsIt)
{
   ThreadPool *pool = ThreadPoolCreate(L"TEST-RUN", 2, 8);
   ASSERT_NE(pool, nullptr);
   std::atomic<int> sum{0};
   Completion completion;
   for (int i = 1; i <= 1000; i++)
      ThreadPoolExecute(pool, AddTo, &sum, i, &completion);
   ASSERT_TRUE(completion.waitFor(1000));
   // 1 + 2 + ... + 1000 is 1000 * 1001 / 2 = 500500, so a lost request shows up here.
   EXPECT_EQ(sum, 500500);

   ThreadPoolInfo info;
   ThreadPoolGetInfo(pool, &info);
   EXPECT_STREQ(info.name.cstr(), L"TEST-RUN");
   EXPECT_EQ(info.minThreads, 2);
   EXPECT_EQ(info.maxThreads, 8);
   EXPECT_EQ(info.totalRequests, 1000u);
   // How far the pool grows depends on timing, so only the limits are checked.
   EXPECT_GE(info.curThreads, 2);
   EXPECT_LE(info.curThreads, 8);
   // Both counters run over the whole life of the pool; their difference is the number of workers
   // it has now.
   EXPECT_EQ(info.threadStarts - info.threadStops, static_cast<uint64_t>(info.curThreads));
   EXPECT_EQ(info.scheduledRequests, 0);
   ThreadPoolDestroy(pool);
}

TEST(ThreadPool, DestroyRunsQueuedRequestsFirst)
{
   ThreadPool *pool = ThreadPoolCreate(L"TEST-DRAIN", 1, 1);
   std::atomic<int> runs{0};
   for (int i = 0; i < 200; i++)
      ThreadPoolExecute(pool, [&runs] { runs++; });
   // There is no wait before this call. It must run what is still queued and return only
   // afterwards, since the requests hold a reference to runs.
   ThreadPoolDestroy(pool);
   EXPECT_EQ(runs, 200);
}

TEST(ThreadPool, GrowsWhileRequestsWaitAndStaysWithinMaximum)
{
   ThreadPool *pool = ThreadPoolCreate(L"TEST-GROW", 1, 4);
   Gate gate;
   Completion started, finished;
   // Requests that hold their worker until the gate opens: four of them must
   // run side by side, the other two wait for a worker.
   for (int i = 0; i < 6; i++)
      ThreadPoolExecute(pool, [&] {
         // Counted before the gate, so a count of four means four workers held at the same time.
         started.done();
         gate.pass();
         finished.done();
      });
   ASSERT_TRUE(started.waitFor(4));

   ThreadPoolInfo info;
   ThreadPoolGetInfo(pool, &info);
   EXPECT_EQ(info.curThreads, 4);
   // Waiting requests count as active too: four running and two queued.
   EXPECT_EQ(info.activeRequests, 6);
   EXPECT_EQ(info.usage, 100);
   // Load compares active requests with workers, 6 to 4, and so can pass 100; usage compares busy
   // workers with the maximum, 4 of 4.
   EXPECT_EQ(info.load, 150);

   // Has to come before the pool is destroyed, which waits for the requests that are held at the
   // gate.
   gate.open();
   ASSERT_TRUE(finished.waitFor(6));
   ThreadPoolDestroy(pool);
}

// A batch of requests that hold their workers: four run side by side, the
// other two wait; a single worker runs a batch in its order.
TEST(ThreadPool, ABatchGrowsThePoolAndKeepsItsOrder)
{
   ThreadPool *pool = ThreadPoolCreate(L"TEST-BATCH", 1, 4);
   Gate gate;
   Completion started, finished;
   std::vector<std::function<void()>> held;
   for (int i = 0; i < 6; i++)
      held.push_back([&] {
         started.done();
         gate.pass();
         finished.done();
      });
   ThreadPoolExecuteTasks(pool, std::move(held));
   ASSERT_TRUE(started.waitFor(4));
   ThreadPoolInfo info;
   ThreadPoolGetInfo(pool, &info);
   EXPECT_EQ(info.curThreads, 4);
   EXPECT_EQ(info.activeRequests, 6);
   // A batch counts once for each of its tasks, not as a single request.
   EXPECT_EQ(info.totalRequests, 6u);
   gate.open();
   ASSERT_TRUE(finished.waitFor(6));
   ThreadPoolDestroy(pool);

   ThreadPool *single = ThreadPoolCreate(L"TEST-BATCH-ORDER", 1, 1);
   std::vector<int> order;
   std::vector<std::function<void()>> batch;
   for (int i = 0; i < 100; i++)
      batch.push_back([&order, i] { order.push_back(i); });
   ThreadPoolExecuteTasks(single, std::move(batch));
   // Once this returns, the worker is done with order, so the vector needs no lock: a single
   // worker writes it, and the test reads it only from here on.
   ThreadPoolDestroy(single);
   ASSERT_EQ(order.size(), 100u);
   EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

struct Numbered
{
   // Not owned, and shared by the calls of a test. RecordNumber appends without a lock, so the
   // calls must run on a single worker.
   std::vector<int> *order;
   int number;
};

static void RecordNumber(const std::shared_ptr<void> &object)
{
   // The pool passes the object on without its type. The cast is right only because the call was
   // built with a pointer to Numbered.
   auto *numbered = static_cast<Numbered *>(object.get());
   numbered->order->push_back(numbered->number);
}

// Calls run in their order, each with its own object, which the pool lets
// go once the call has run; they count as requests like tasks.
TEST(ThreadPool, CallsRunInOrderWithTheirObjects)
{
   ThreadPool *single = ThreadPoolCreate(L"TEST-CALLS", 1, 1);
   std::vector<int> order;
   std::vector<std::shared_ptr<Numbered>> objects;
   std::vector<PoolCall> calls;
   for (int i = 0; i < 100; i++)
   {
      // The test keeps a reference of its own, so the object outlives the call and its use count
      // can be read at the end.
      objects.push_back(std::make_shared<Numbered>(Numbered{&order, i}));
      calls.push_back(PoolCall{RecordNumber, objects.back()});
   }
   ThreadPoolExecuteCalls(single, std::move(calls));
   ThreadPoolInfo info;
   ThreadPoolGetInfo(single, &info);
   // Read while calls may still be waiting: requests are counted when they are handed over, not
   // when they finish.
   EXPECT_EQ(info.totalRequests, 100u);
   ThreadPoolDestroy(single);
   ASSERT_EQ(order.size(), 100u);
   EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
   // One reference is left, the one in objects, so the pool holds none for calls that have run.
   EXPECT_TRUE(std::all_of(objects.begin(), objects.end(), [](const auto &object) { return object.use_count() == 1; }));
}

TEST(ThreadPool, SerializedRequestsKeepOrderPerKeyAndNeverOverlap)
{
   ThreadPool *pool = ThreadPoolCreate(L"TEST-SERIAL", 4, 8);
   const int keys = 4, perKey = 250;
   // One list per key, written without a lock: requests of the same key must not overlap, and
   // requests of different keys touch different lists.
   std::vector<std::vector<int>> order(keys);
   // Number of requests of each key that are inside their body at this moment.
   std::atomic<int> running[keys] = {};
   std::atomic<bool> overlapped{false};
   Completion completion;
   for (int i = 0; i < perKey; i++)
   {
      // The keys take turns, so the pool gets the keys mixed and has to sort out the order of each
      // by itself.
      for (int k = 0; k < keys; k++)
      {
         wchar_t key[16];
         swprintf(key, 16, L"key-%d", k);
         // The loop variables change before the request runs and are captured by value; the other
         // names refer to objects that live until the wait below is over.
         ThreadPoolExecuteSerialized(pool, key, [&, k, i] {
            // The increment returns the new value, so 2 means that another request of this key has
            // not left yet.
            if (++running[k] > 1)
               overlapped = true;
            order[k].push_back(i);
            running[k]--;
            completion.done();
         });
      }
   }
   ASSERT_TRUE(completion.waitFor(keys * perKey));
   EXPECT_FALSE(overlapped);
   for (int k = 0; k < keys; k++)
   {
      ASSERT_EQ(order[k].size(), static_cast<size_t>(perKey));
      for (int i = 0; i < perKey; i++)
         ASSERT_EQ(order[k][i], i) << "key " << k;
   }
   ThreadPoolDestroy(pool);
}

TEST(ThreadPool, SerializedRequestCountIncludesTheRunningOne)
{
   ThreadPool *pool = ThreadPoolCreate(L"TEST-SCOUNT", 2, 4);
   Gate gate;
   Completion started, finished;
   for (int i = 0; i < 3; i++)
      ThreadPoolExecuteSerialized(pool, L"K", [&] {
         started.done();
         gate.pass();
         finished.done();
      });
   // Only one can start, although the pool has more workers: the other two wait behind it for the
   // key, which makes the count below 1 + 2.
   ASSERT_TRUE(started.waitFor(1));
   EXPECT_EQ(ThreadPoolGetSerializedRequestCount(pool, L"K"), 3);
   EXPECT_EQ(ThreadPoolGetSerializedRequestCount(pool, L"other"), 0);
   gate.open();
   ASSERT_TRUE(finished.waitFor(3));
   ThreadPoolDestroy(pool);
}

// One worker takes the requests in order, so the second runs only after the
// first key's queue has been drained and accounted for.
TEST(ThreadPool, ADrainedSerializedKeyLeavesNoActiveRequestBehind)
{
   ThreadPool *pool = ThreadPoolCreate(L"TEST-SACTIVE", 1, 1);
   Completion done;
   // A value no count can have, so a request that never stored its result cannot look like a
   // correct one.
   std::atomic<int> seen{-100};
   ThreadPoolExecuteSerialized(pool, L"K", [] {});
   ThreadPoolExecute(pool,
                     [&]
                     {
                        ThreadPoolInfo info;
                        ThreadPoolGetInfo(pool, &info);
                        // Read from inside a running request, which counts itself. A request left
                        // over from the drained key would make this 2.
                        seen = info.activeRequests;
                        done.done();
                     });
   ASSERT_TRUE(done.waitFor(1));
   EXPECT_EQ(seen, 1) << "only the running request itself";
   ThreadPoolDestroy(pool);
}

TEST(ThreadPool, DelayedRequestsRunInDueOrderAndNotBeforeTheirTime)
{
   // One worker: requests run strictly in the order they become due.
   ThreadPool *pool = ThreadPoolCreate(L"TEST-SCHED", 1, 1);
   std::mutex lock;
   std::vector<char> order;
   std::vector<bool> early;
   Completion completion;
   // Builds a request that notes its name and whether it ran too soon. Both parameters are copied,
   // as they are gone by the time the request runs.
   auto request = [&](char name, int64_t due) {
      return [&, name, due] {
         std::lock_guard<std::mutex> guard(lock);
         order.push_back(name);
         early.push_back(GetMonotonicClockTime() < due);
         completion.done();
      };
   };
   // Taken before the requests are scheduled, so the due times computed here are no later than
   // those of the pool and a punctual request is not reported as early.
   int64_t now = GetMonotonicClockTime();
   // The latest is scheduled first, so the order "ABC" can only come from the due times.
   ThreadPoolScheduleRelative(pool, 400, request('C', now + 400));
   ThreadPoolScheduleRelative(pool, 150, request('B', now + 150));
   // Takes wall clock time in seconds, while the relative calls take milliseconds.
   ThreadPoolScheduleAbsolute(pool, time(nullptr) - 10, request('A', now)); // past: runs at once

   ThreadPoolInfo info;
   ThreadPoolGetInfo(pool, &info);
   // How many have already left the schedule depends on timing, so only one is required to be
   // there.
   EXPECT_GE(info.scheduledRequests, 1);

   ASSERT_TRUE(completion.waitFor(3));
   EXPECT_EQ(std::string(order.begin(), order.end()), "ABC");
   EXPECT_EQ(early, std::vector<bool>(3, false));
   ThreadPoolDestroy(pool);
}

TEST(ThreadPool, DestroyDropsRequestsNotYetDue)
{
   ThreadPool *pool = ThreadPoolCreate(L"TEST-DROP", 1, 1);
   auto captured = std::make_shared<int>(1);
   // Due in an hour, far beyond the life of the pool. The captured pointer shows later what became
   // of the request.
   ThreadPoolScheduleRelative(pool, 3600000, [captured] { FAIL() << "ran after destruction"; });
   ThreadPoolInfo info;
   ThreadPoolGetInfo(pool, &info);
   EXPECT_EQ(info.scheduledRequests, 1);
   ThreadPoolDestroy(pool);
   // The dropped request must be destroyed as well: its copy of the pointer would keep the count
   // at 2.
   EXPECT_EQ(captured.use_count(), 1);
}

TEST(ThreadPool, RegistryFindsPoolsByName)
{
   ThreadPool *a = ThreadPoolCreate(L"TEST-REG-A", 1, 1);
   ThreadPool *b = ThreadPoolCreate(L"TEST-REG-B", 1, 1);
   EXPECT_EQ(ThreadPoolGetByName(L"TEST-REG-A"), a);
   EXPECT_EQ(ThreadPoolGetByName(L"TEST-REG-B"), b);
   // Pool names are compared with case.
   EXPECT_EQ(ThreadPoolGetByName(L"test-reg-a"), nullptr);
   StringList names = ThreadPoolGetAllPools();
   EXPECT_TRUE(names.contains(L"TEST-REG-A"));
   EXPECT_TRUE(names.contains(L"TEST-REG-B"));

   ThreadPoolInfo info;
   EXPECT_TRUE(ThreadPoolGetInfo(L"TEST-REG-B", &info));
   EXPECT_EQ(info.maxThreads, 1);
   ThreadPoolDestroy(a);
   // A destroyed pool leaves the registry, so its name no longer leads to a pointer that is not
   // valid any more.
   EXPECT_EQ(ThreadPoolGetByName(L"TEST-REG-A"), nullptr);
   EXPECT_FALSE(ThreadPoolGetInfo(L"TEST-REG-A", &info));
   ThreadPoolDestroy(b);
}

TEST(ThreadPool, MemberFunctionsAndSharedObjectsAsRequests)
{
   struct Counter
   {
      // Atomic because the pool may run both requests at the same time on its two workers.
      std::atomic<int> value{0};
      void add(int n) { value += n; }
   };
   auto counter = std::make_shared<Counter>();
   ThreadPool *pool = ThreadPoolCreate(L"TEST-MEMBER", 1, 2);
   ThreadPoolExecute(pool, &Counter::add, counter, 5);
   // A plain pointer keeps nothing alive; here counter outlives the pool.
   ThreadPoolExecute(pool, &Counter::add, counter.get(), 7);
   ThreadPoolDestroy(pool);
   EXPECT_EQ(counter->value, 12);
   EXPECT_EQ(counter.use_count(), 1); // the request let go of its reference
}

TEST(ThreadPool, ResizeParametersAreChecked)
{
   // The first argument may not be 0 or 61, while 12 and 60 are accepted in these tests. The third
   // may not be above the second.
   EXPECT_FALSE(ThreadPoolSetResizeParameters(0, 100, 50));
   EXPECT_FALSE(ThreadPoolSetResizeParameters(61, 100, 50));
   EXPECT_FALSE(ThreadPoolSetResizeParameters(12, 50, 100));
   // The call names no pool, so the values stay in force for the tests that follow.
   EXPECT_TRUE(ThreadPoolSetResizeParameters(12, 100, 50));
}

TEST(ThreadPool, ReleasesIdleWorkersDownToItsMinimum)
{
   ASSERT_TRUE(ThreadPoolSetResizeParameters(60, 100, 50)); // a resize check every second
   ThreadPool *pool = ThreadPoolCreate(L"TEST-SHRINK", 1, 4);
   Gate gate;
   Completion started, finished;
   for (int i = 0; i < 4; i++)
      ThreadPoolExecute(pool, [&] {
         started.done();
         gate.pass();
         finished.done();
      });
   ASSERT_TRUE(started.waitFor(4));
   // From here on the four workers have nothing to do, and the pool may stop those above its
   // minimum of one.
   gate.open();
   ASSERT_TRUE(finished.waitFor(4));

   ThreadPoolInfo info;
   for (int i = 0; i < 600; i++) // at most 30 s, as a guard only
   {
      ThreadPoolGetInfo(pool, &info);
      // Workers stop some time after they fall idle, so the count is polled until it has come
      // down.
      if (info.curThreads == 1)
         break;
      ThreadSleepMs(50);
   }
   EXPECT_EQ(info.curThreads, 1);
   // Growing to four and going back to one takes exactly three stops; more would mean that workers
   // were stopped and started again in between.
   EXPECT_EQ(info.threadStops, 3u);
   ThreadPoolDestroy(pool);
   // Puts back the values set in the test before, since the short check interval would hold for
   // later pools as well.
   ThreadPoolSetResizeParameters(12, 100, 50);
}
