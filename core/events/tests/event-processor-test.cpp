// The event processor with real threads and queues on a database made by
// the creation script: parallel workers keeping the order of each selector
// value, a binding moving off a busy worker, the pool size read at start,
// announcement to client sessions, the storm flag, module hooks and the
// hook script, and the callback of an event. The processor is started and
// stopped around each case; stopping processes every event queued before.
#include "core-db-environment.h"
#include "log-capture.h"
#include "netobj-test-object.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-events-builder.h>
#include <ovcore-events-channel-status.h>
#include <ovcore-events-policy.h>
#include <ovcore-events-statistics.h>
#include <ovcore-events.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects.h>
#include <ovcore-sessions.h>

#include <ovsl-library.h>
#include <ovsrvflags.h>

#include <cstdlib>
#include <cwchar>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t LOGGED_EVENT = 100100;
constexpr uint32_t UNANNOUNCED_EVENT = 100101;
constexpr uint32_t FIRST_SOURCE_ID = 5001;
constexpr int SOURCE_COUNT = 8;

bool WaitFor(const std::function<bool()> &condition)
{
   for (int i = 0; i < 3000 && !condition(); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   return condition();
}

class AnnouncedEvents : public ClientSession
{
 public:
   explicit AnnouncedEvents(uint32_t flags) : m_flags(flags) { RegisterClientSession(this); }
   ~AnnouncedEvents() override { UnregisterClientSession(this); }
   uint32_t getUserId() const override { return 0; }
   uint32_t getFlags() const override { return m_flags; }
   void onNewEvent(Event *event) override
   {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_codes.push_back(event->getCode());
   }
   std::vector<uint32_t> codes()
   {
      std::lock_guard<std::mutex> lock(m_mutex);
      return m_codes;
   }

 private:
   uint32_t m_flags;
   std::mutex m_mutex;
   std::vector<uint32_t> m_codes;
};

class EventProcessorTest : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      ASSERT_TRUE(InitEventSubsystem());
      DefineEventTemplates({LOGGED_EVENT}, EF_LOG);
      DefineEventTemplates({UNANNOUNCED_EVENT}, EF_LOG | EF_DO_NOT_MONITOR);
   }
   static void TearDownTestSuite() { ShutdownEventSubsystem(); }

   void SetUp() override
   {
      for (uint32_t id = FIRST_SOURCE_ID; id < FIRST_SOURCE_ID + SOURCE_COUNT; id++)
         g_idxObjectById.put(id, std::make_shared<TestObject>(id, L"source"));
      GetEventProcessingPolicy()->startRecording();
      GetEventProcessingPolicy()->takeRecordedEvents();
   }
   void TearDown() override
   {
      g_flags &= ~AF_EVENT_STORM_DETECTED;
      g_idxObjectById.clear();
   }

   void start(int poolSize, const wchar_t *selector = L"%z")
   {
      ASSERT_TRUE(ConfigWriteInt(L"Events.Processor.PoolSize", poolSize, true));
      ASSERT_TRUE(ConfigWriteStr(L"Events.Processor.QueueSelector", selector, true));
      m_processor = StartEventProcessor();
      ASSERT_NE(m_processor, INVALID_THREAD_HANDLE);
   }
   void stop()
   {
      StopEventProcessor();
      ThreadJoin(m_processor);
   }

   static std::vector<std::unique_ptr<Event>> processed() { return GetEventProcessingPolicy()->takeRecordedEvents(); }

   THREAD m_processor = INVALID_THREAD_HANDLE;
};
} // namespace

TEST_F(EventProcessorTest, ParallelWorkersKeepTheOrderOfEachSelectorValue)
{
   constexpr int EVENTS_PER_SOURCE = 500;
   uint64_t processedBefore = GetTotalEventsProcessed();
   start(4, L"%i");
   std::vector<std::thread> posters;
   for (int s = 0; s < SOURCE_COUNT; s++)
      posters.emplace_back(
          [s]
          {
             for (int i = 0; i < EVENTS_PER_SOURCE; i++)
                EXPECT_TRUE(EventBuilder(LOGGED_EVENT, FIRST_SOURCE_ID + s).post());
          });
   for (std::thread &poster : posters)
      poster.join();
   const uint64_t total = SOURCE_COUNT * EVENTS_PER_SOURCE;
   ASSERT_TRUE(WaitFor([&] { return GetTotalEventsProcessed() - processedBefore == total; }));
   std::vector<EventProcessingThreadStats> workers = GetEventProcessingThreadStats();
   ASSERT_EQ(workers.size(), 4u);
   uint64_t byWorkers = 0;
   for (const EventProcessingThreadStats &worker : workers)
      byWorkers += worker.processedEvents;
   EXPECT_EQ(byWorkers, total);
   stop();

   std::set<uint64_t> ids;
   std::map<uint32_t, uint64_t> lastIdBySource;
   for (const std::unique_ptr<Event> &event : processed())
   {
      EXPECT_TRUE(ids.insert(event->getId()).second) << "event " << event->getId() << " processed twice";
      uint64_t &last = lastIdBySource[event->getSourceId()];
      EXPECT_GT(event->getId(), last) << "source " << event->getSourceId();
      last = event->getId();
   }
   EXPECT_EQ(ids.size(), total);
   EXPECT_EQ(lastIdBySource.size(), static_cast<size_t>(SOURCE_COUNT));
}

TEST_F(EventProcessorTest, ThePoolSizeChoosesTheSingleThreadOrUpTo128Workers)
{
   struct
   {
      int poolSize;
      size_t workers;
      const wchar_t *logLine;
   } cases[] = {
       {0, 0, L"Parallel event processing disabled"},
       {1, 0, L"Parallel event processing disabled"},
       {2, 2, L"Parallel event processing enabled (queue selector \"%z\")"},
       {500, 128, L"Configured thread pool size for parallel event processing is too big (configured value 500, adjusted to 128)"},
   };
   for (const auto &c : cases)
   {
      LogCapture log(1);
      start(c.poolSize);
      EXPECT_TRUE(WaitFor([&] { return log.contains(c.logLine); })) << c.poolSize << log.dump();
      EXPECT_TRUE(WaitFor([&] { return GetEventProcessingThreadStats().size() == c.workers; })) << c.poolSize;
      ASSERT_TRUE(EventBuilder(LOGGED_EVENT, FIRST_SOURCE_ID).post());
      stop();
      EXPECT_EQ(processed().size(), 1u) << c.poolSize;
      EXPECT_TRUE(GetEventProcessingThreadStats().empty());
      EXPECT_TRUE(log.contains(L"Event processing thread stopped"));
   }
}

TEST_F(EventProcessorTest, OnlyAuthenticatedSessionsHearOfEventsTheTemplateAnnounces)
{
   AnnouncedEvents authenticated(CS_FLAG_AUTHENTICATED);
   AnnouncedEvents anonymous(0);
   start(1);
   ASSERT_TRUE(EventBuilder(UNANNOUNCED_EVENT, FIRST_SOURCE_ID).post());
   ASSERT_TRUE(EventBuilder(LOGGED_EVENT, FIRST_SOURCE_ID).post());
   stop();
   EXPECT_EQ(authenticated.codes(), std::vector<uint32_t>{LOGGED_EVENT});
   EXPECT_TRUE(anonymous.codes().empty());
   EXPECT_EQ(processed().size(), 2u) << "the unannounced event still reaches the policy";
}

TEST_F(EventProcessorTest, DuringAStormOnlyTheStormEventIsProcessedAndTheRestCounted)
{
   for (int poolSize : {1, 4})
   {
      g_flags |= AF_EVENT_STORM_DETECTED;
      uint64_t processedBefore = GetTotalEventsProcessed();
      start(poolSize);
      for (int i = 0; i < 3; i++)
         ASSERT_TRUE(EventBuilder(LOGGED_EVENT, FIRST_SOURCE_ID).post());
      ASSERT_TRUE(EventBuilder(SYS_EVENT_STORM_DETECTED, FIRST_SOURCE_ID).post());
      ASSERT_TRUE(EventBuilder(SYS_EVENT_STORM_ENDED, FIRST_SOURCE_ID).post());
      stop();
      std::vector<std::unique_ptr<Event>> events = processed();
      ASSERT_EQ(events.size(), 1u) << poolSize;
      EXPECT_EQ(events[0]->getCode(), static_cast<uint32_t>(SYS_EVENT_STORM_DETECTED));
      EXPECT_EQ(GetTotalEventsProcessed() - processedBefore, 5u);
      g_flags &= ~AF_EVENT_STORM_DETECTED;
   }
}

// Holds every event of one source in its module hook until opened.
class SourceGate
{
 public:
   static constexpr uint32_t GATED_SOURCE_ID = FIRST_SOURCE_ID + 1;

   static void hook(Event *event)
   {
      if (event->getSourceId() != GATED_SOURCE_ID)
         return;
      std::unique_lock<std::mutex> lock(s_mutex);
      s_held++;
      s_changed.notify_all();
      s_changed.wait(lock, [] { return s_open; });
   }
   static bool waitUntilHeld()
   {
      std::unique_lock<std::mutex> lock(s_mutex);
      return s_changed.wait_for(lock, std::chrono::seconds(30), [] { return s_held > 0; });
   }
   static void open()
   {
      std::lock_guard<std::mutex> lock(s_mutex);
      s_open = true;
      s_changed.notify_all();
   }
   static void close()
   {
      std::lock_guard<std::mutex> lock(s_mutex);
      s_open = false;
      s_held = 0;
   }

 private:
   static inline std::mutex s_mutex;
   static inline std::condition_variable s_changed;
   static inline int s_held = 0;
   static inline bool s_open = false;
};

// The IDs the policy saw, gathered across calls.
class ProcessedIds
{
 public:
   bool contains(uint64_t id)
   {
      for (const std::unique_ptr<Event> &event : GetEventProcessingPolicy()->takeRecordedEvents())
         m_ids.push_back(event->getId());
      return std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end();
   }
   std::vector<uint64_t> of(std::initializer_list<uint64_t> wanted) { return of(std::set<uint64_t>(wanted)); }
   std::vector<uint64_t> of(const std::set<uint64_t> &wanted)
   {
      contains(0);
      std::vector<uint64_t> found;
      for (uint64_t id : m_ids)
         if (wanted.count(id) != 0)
            found.push_back(id);
      return found;
   }

 private:
   std::vector<uint64_t> m_ids;
};

// Two workers; selector values A (a free source), B (the gated source) and
// C. A settles on worker 1 and finishes; C goes to the worker without a
// binding (2); B to worker 1, where its first event is held and its second
// waits. A's next event finds its worker busy with none of A's events
// pending and moves to worker 2, so it is processed while B is still held,
// and B's events stay in their order.
TEST_F(EventProcessorTest, AnIdleBindingLeavesItsBusyWorker)
{
   OVMODULE *module = g_moduleList.addPlaceholder();
   module->pfEventHook = SourceGate::hook;
   const uint32_t a = FIRST_SOURCE_ID, b = SourceGate::GATED_SOURCE_ID, c = FIRST_SOURCE_ID + 2;
   ProcessedIds processedIds;
   start(2, L"%i");
   uint64_t firstA = 0, firstC = 0, firstB = 0, secondB = 0, secondA = 0;
   ASSERT_TRUE(EventBuilder(LOGGED_EVENT, a).eventIdOutput(&firstA).post());
   ASSERT_TRUE(WaitFor([&] { return processedIds.contains(firstA); }));
   // Done before B comes, or a loaded machine could leave worker 2 no better
   // a choice for A than worker 1.
   ASSERT_TRUE(EventBuilder(LOGGED_EVENT, c).eventIdOutput(&firstC).post());
   ASSERT_TRUE(WaitFor([&] { return processedIds.contains(firstC); }));
   ASSERT_TRUE(EventBuilder(LOGGED_EVENT, b).eventIdOutput(&firstB).post());
   ASSERT_TRUE(SourceGate::waitUntilHeld());
   ASSERT_TRUE(EventBuilder(LOGGED_EVENT, b).eventIdOutput(&secondB).post());
   ASSERT_TRUE(EventBuilder(LOGGED_EVENT, a).eventIdOutput(&secondA).post());

   bool movedPastTheHeldEvent = WaitFor([&] { return processedIds.contains(secondA); });
   SourceGate::open();
   stop();
   g_moduleList.clear();
   EXPECT_TRUE(movedPastTheHeldEvent);
   EXPECT_EQ(processedIds.of({firstB, secondB, secondA}), (std::vector<uint64_t>{secondA, firstB, secondB}));
}

// The dispatcher keeps the backlog in the global queue while the workers
// hold enough; a worker whose events do not move (B held in its hook, with
// far more of B's events behind it than all workers may hold) must not hold
// back the events of other values. B's events keep their order once opened.
TEST_F(EventProcessorTest, AHeldWorkerDoesNotHoldBackTheOthers)
{
   constexpr int HELD_EVENTS = 5000;
   SourceGate::close();
   OVMODULE *module = g_moduleList.addPlaceholder();
   module->pfEventHook = SourceGate::hook;
   const uint32_t a = FIRST_SOURCE_ID, b = SourceGate::GATED_SOURCE_ID;
   ProcessedIds processedIds;
   start(2, L"%i");
   std::vector<uint64_t> ofB(HELD_EVENTS);
   ASSERT_TRUE(EventBuilder(LOGGED_EVENT, b).eventIdOutput(&ofB[0]).post());
   ASSERT_TRUE(SourceGate::waitUntilHeld());
   for (int i = 1; i < HELD_EVENTS; i++)
      ASSERT_TRUE(EventBuilder(LOGGED_EVENT, b).eventIdOutput(&ofB[i]).post());
   uint64_t ofA = 0;
   ASSERT_TRUE(EventBuilder(LOGGED_EVENT, a).eventIdOutput(&ofA).post());

   bool passedTheHeldWorker = WaitFor([&] { return processedIds.contains(ofA); });
   SourceGate::open();
   stop();
   g_moduleList.clear();
   EXPECT_TRUE(passedTheHeldWorker);
   EXPECT_EQ(processedIds.of(std::set<uint64_t>(ofB.begin(), ofB.end())), ofB);
}

std::vector<uint32_t> s_hookedCodes;

void RecordHookedEvent(Event *event)
{
   s_hookedCodes.push_back(event->getCode());
}

// The hook script fails on every event; the script error event it causes
// is processed, but its own failure is not reported again.
TEST_F(EventProcessorTest, ModuleHooksSeeEveryEventAndAFailingHookScriptIsReportedOnce)
{
   OVMODULE *module = g_moduleList.addPlaceholder();
   module->pfEventHook = RecordHookedEvent;
   OVSL_ServerEnv env;
   GetServerScriptLibrary()->addScript(
       new OVSL_LibraryScript(1, uuid::generate(), L"Hook::EventProcessor", wcsdup(L"return NoSuchFunction($event->code);"), &env));
   g_dwMgmtNode = FIRST_SOURCE_ID;
   s_hookedCodes.clear();
   uint64_t processedBefore = GetTotalEventsProcessed();
   LogCapture log(7);

   start(1);
   ASSERT_TRUE(EventBuilder(LOGGED_EVENT, FIRST_SOURCE_ID).post());
   ASSERT_TRUE(WaitFor([&] { return GetTotalEventsProcessed() - processedBefore >= 2; }));
   stop();

   GetServerScriptLibrary()->deleteScript(L"Hook::EventProcessor");
   g_moduleList.clear();
   g_dwMgmtNode = 0;
   EXPECT_EQ(s_hookedCodes, (std::vector<uint32_t>{LOGGED_EVENT, SYS_SCRIPT_ERROR}));
   EXPECT_EQ(log.count(L"Running event processor hook script"), 2u);
   EXPECT_EQ(log.count(L"name=Hook::EventProcessor"), 1u) << log.dump();
   EXPECT_EQ(processed().size(), 2u);
}

// The processing thread, having found no hook script, must notice one
// added or deleted while it runs.
TEST_F(EventProcessorTest, AHookScriptAddedOrDeletedWhileEventsRunCountsFromTheNextEvent)
{
   uint64_t processedBefore = GetTotalEventsProcessed();
   auto postAndWait = [&](uint64_t processed)
   {
      ASSERT_TRUE(EventBuilder(LOGGED_EVENT, FIRST_SOURCE_ID).post());
      ASSERT_TRUE(WaitFor([&] { return GetTotalEventsProcessed() - processedBefore == processed; }));
   };
   LogCapture log(7);
   OVSL_ServerEnv env;
   start(1);
   postAndWait(1);
   OVSL_Library *library = GetServerScriptLibrary();
   library->lock();
   library->addScript(new OVSL_LibraryScript(1, uuid::generate(), L"Hook::EventProcessor", wcsdup(L"return 1;"), &env));
   library->unlock();
   postAndWait(2);
   library->lock();
   library->deleteScript(L"Hook::EventProcessor");
   library->unlock();
   postAndWait(3);
   stop();
   EXPECT_EQ(log.count(L"Running event processor hook script"), 1u) << log.dump();
   EXPECT_EQ(processed().size(), 3u);
}

TEST_F(EventProcessorTest, TheCallbackSeesTheExpandedMessage)
{
   std::vector<std::wstring> messages;
   start(1);
   ASSERT_TRUE(EventBuilder(LOGGED_EVENT, FIRST_SOURCE_ID)
                   .callback([&](int severity, const wchar_t *message) { messages.push_back(std::to_wstring(severity) + L" " + message); })
                   .post());
   stop();
   EXPECT_EQ(messages, std::vector<std::wstring>{L"0 Test event"});
}
