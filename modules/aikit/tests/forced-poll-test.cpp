// "force-poll" on objects whose polls the test controls: every poll type
// queued on the poller pool, the refusals, a waited poll's output, a wait
// that runs out while the poll goes on, and two waits on one object's polls
// at once, each with the whole output of a poll.
#include "aikit-fixture.h"
#include "device-operations.h"
#include "netobj-test-object.h"
#include "wait-until.h"

#include <ovcore-objects-pollable.h>
#include <ovcore-objects-poller-info.h>
#include <ovmutex.h>
#include <ovunicode-string.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{
// One bit for each poll that ForcedPollObject overrides. An object made with fewer bits must
// refuse the other types, which the refusal test uses with POLL_TYPE_STATUS alone.
constexpr uint32_t ALL_FORCED_POLLS = POLL_TYPE_STATUS | POLL_TYPE_CONFIGURATION | POLL_TYPE_INSTANCE_DISCOVERY | POLL_TYPE_TOPOLOGY |
                                      POLL_TYPE_ROUTING_TABLE | POLL_TYPE_DISCOVERY | POLL_TYPE_AUTOBIND | POLL_TYPE_MAP_UPDATE;

// Every poll writes "<type> poll of <name>" and counts itself; the status
// poll writes a first line, then waits for the gate when one is closed.
class ForcedPollObject : public TestObject, public Pollable
{
 public:
   ForcedPollObject(const wchar_t *name, uint32_t pollTypes) : TestObject(0, name), Pollable(this, pollTypes) {}

   // The first line goes out before the gate, so a wait that times out has partial output to
   // return. The poll is counted after its last line, so polls() lists a status poll only once it
   // has passed the gate.
   void statusPoll(PollerInfo *, ClientSession *, uint32_t) override
   {
      sendPollerMsg(L"Status poll of %ls started\r\n", getName());
      // The wait has no time limit. A test that closes the gate must open it again, or the poll
      // keeps its pool thread and stays registered.
      if (m_gated)
         m_gate.wait(INFINITE);
      sendPollerMsg(L"Status poll of %ls finished\r\n", getName());
      count(L"status");
   }
   // This poll and the six below send no message and just record their type. The recorded names
   // equal the pollType arguments, which lets the first test look each one up.
   void configurationPoll(PollerInfo *, ClientSession *, uint32_t) override { count(L"configuration"); }
   void instanceDiscoveryPoll(PollerInfo *, ClientSession *, uint32_t) override { count(L"instance-discovery"); }
   void topologyPoll(PollerInfo *, ClientSession *, uint32_t) override { count(L"topology"); }
   void routingTablePoll(PollerInfo *, ClientSession *, uint32_t) override { count(L"routing-table"); }
   void discoveryPoll(PollerInfo *, ClientSession *, uint32_t) override { count(L"discovery"); }
   void autobindPoll(PollerInfo *, ClientSession *, uint32_t) override { count(L"autobind"); }
   void mapUpdatePoll(PollerInfo *, ClientSession *, uint32_t) override { count(L"map-update"); }

   // To be called before the poll is requested, since a poll that has already read the flag runs
   // straight through. The flag stays set afterwards; openGate signals the condition instead.
   void closeGate() { m_gated = true; }
   void openGate() { m_gate.set(); }
   // Hands out a copy made under the lock, because pool threads may append while the test thread
   // is still checking the size.
   std::vector<std::wstring> polls() const
   {
      LockGuard guard(m_lock);
      return m_polls;
   }

 private:
   void count(const wchar_t *type)
   {
      LockGuard guard(m_lock);
      m_polls.push_back(type);
   }

   // Written by the test thread and read by a pool thread without m_lock, hence atomic.
   std::atomic<bool> m_gated{false};
   // One set() has to let both polls of the two-waiter test through.
   Condition m_gate{true};
   mutable Mutex m_lock;
   std::vector<std::wstring> m_polls;
};

// Polls registered for the object that have not ended.
int ActivePollers(uint32_t objectId)
{
   int count = 0;
   // Counts every registered poller of the object, whether it is still at the gate or about to
   // end. A poll records itself before it is unregistered, so tests wait for 0 here as well as for
   // polls().
   ForEachPoller([objectId, &count](const PollerInfo &poller) {
      if (poller.getObject()->getId() == objectId)
         count++;
   });
   return count;
}

} // namespace

// Builds pollable objects that a user may read and sends force-poll requests for them. The polls
// run on the global poller pool, on threads other than the test's, so the tests wait for
// conditions instead of assuming an order.
class ForcedPollTest : public AIKitTest
{
 protected:
   static void SetUpTestSuite()
   {
      AIKitTest::SetUpTestSuite();
      // The pool is global, so one that already exists is kept. It must run at least two polls at
      // once, because the two-waiter test holds two at the gate together.
      if (g_pollerThreadPool == nullptr)
         g_pollerThreadPool = ThreadPoolCreate(L"POLLERS", 2, 8);
   }

   std::shared_ptr<ForcedPollObject> AddPolled(const wchar_t *name, uint32_t pollTypes, uint32_t user)
   {
      auto object = Insert(std::make_shared<ForcedPollObject>(name, pollTypes));
      // Read access is all the user gets on the object, and the polls are accepted with it.
      object->setUserAccess(user, OBJECT_ACCESS_READ);
      return object;
   }

   std::string ForcePoll(uint32_t objectId, const char *type, const char *more, uint32_t user)
   {
      // more is pasted in before the closing brace, so it must be empty or begin with a comma: ",
      // \"wait\": 1" gives {"object": 5, "pollType": "status", "wait": 1}.
      std::string arguments = "{\"object\": " + std::to_string(objectId) + ", \"pollType\": \"" + type + "\"" + more + "}";
      return Call(F_ForcePoll, arguments.c_str(), user);
   }
};

TEST_F(ForcedPollTest, EveryTypeIsQueuedAndAnswersAtOnce)
{
   uint32_t user = NewUser();
   auto object = AddPolled(L"poll-all", ALL_FORCED_POLLS, user);
   const char *types[] = {"status", "configuration", "instance-discovery", "topology", "routing-table", "discovery", "autobind", "map-update"};
   for (const char *type : types)
   {
      JsonDocument answer = Parse(ForcePoll(object->getId(), type, "", user));
      ASSERT_NE(answer, nullptr) << type;
      EXPECT_TRUE(json_is_true(json_object_get(answer.get(), "accepted"))) << type;
      EXPECT_TRUE(json_is_false(json_object_get(answer.get(), "waited"))) << type;
      EXPECT_EQ(Text(answer.get(), "pollType"), type);
      EXPECT_EQ(Text(json_object_get(answer.get(), "object"), "name"), "poll-all");
      EXPECT_EQ(Text(answer.get(), "message"), "Poll scheduled. Inspect object state after a short delay.");
   }
   ASSERT_TRUE(WaitUntil([&] { return object->polls().size() == 8; }));
   EXPECT_TRUE(WaitUntil([&] { return ActivePollers(object->getId()) == 0; }));
   // The pool may finish the polls in any order, so each type is searched for rather than compared
   // by position.
   std::vector<std::wstring> polls = object->polls();
   for (const char *type : types)
      EXPECT_NE(std::find(polls.begin(), polls.end(), UTF8ToWide(type)), polls.end()) << type;
}

TEST_F(ForcedPollTest, RefusalsChangeNothing)
{
   uint32_t user = NewUser();
   uint32_t stranger = NewUser();
   auto object = AddPolled(L"poll-status-only", POLL_TYPE_STATUS, user);
   struct Case
   {
      const char *arguments;
      uint32_t user;
      std::string answer;
   };
   std::string id = std::to_string(object->getId());
   // The tail shared by the first four answers, closing brace included. Those refusals are JSON
   // that lists the valid types, while the others are plain "Error:" texts.
   std::string validTypes =
       R"("validTypes": ["status", "configuration", "instance-discovery", "topology", "routing-table", "discovery", "autobind", "map-update"]})";
   // An empty type counts as missing, and "Status" is unknown because type names must match in
   // case. "topology" is a known type, but the object was made without its bit.
   const Case cases[] = {
       {R"({"object": "poll-status-only"})", user, R"({"error": "pollType is required", )" + validTypes},
       {R"({"object": "poll-status-only", "pollType": ""})", user, R"({"error": "pollType is required", )" + validTypes},
       {R"({"object": "poll-status-only", "pollType": "Status"})", user, R"({"error": "Unknown poll type 'Status'", )" + validTypes},
       {R"({"object": "poll-status-only", "pollType": "icmp"})", user, R"({"error": "Unknown poll type 'icmp'", )" + validTypes},
       {R"({"object": "no-such-object-anywhere", "pollType": "status"})", user, "Error: Object not found"},
       {R"({"object": "poll-status-only", "pollType": "status"})", stranger, "Error: Access denied"},
       {R"({"object": "poll-status-only", "pollType": "topology"})", user,
        std::string("Error: Poll type 'topology' is not applicable to ") + object->getObjectClassNameA() + " 'poll-status-only'"},
   };
   for (const Case &c : cases)
      EXPECT_EQ(Call(F_ForcePoll, c.arguments, c.user), c.answer) << c.arguments;
   EXPECT_TRUE(object->polls().empty());
   // A poll queued by mistake might not have run yet and would be missing from polls(), but it
   // could still show up as a registered poller.
   EXPECT_EQ(ActivePollers(object->getId()), 0);
}

TEST_F(ForcedPollTest, AWaitedStatusPollReturnsItsOutput)
{
   uint32_t user = NewUser();
   auto object = AddPolled(L"poll-waited", POLL_TYPE_STATUS, user);
   // The flag and the number are both given as text; "0x3c" is 60 seconds.
   JsonDocument answer = Parse(ForcePoll(object->getId(), "status", R"(, "wait": "TRUE", "timeoutSeconds": "0x3c")", user));
   ASSERT_NE(answer, nullptr);
   EXPECT_TRUE(json_is_true(json_object_get(answer.get(), "waited")));
   EXPECT_TRUE(json_is_true(json_object_get(answer.get(), "completed")));
   EXPECT_TRUE(json_is_integer(json_object_get(answer.get(), "durationMs")));
   EXPECT_EQ(Text(answer.get(), "pollerOutput"), "Status poll of poll-waited started\r\nStatus poll of poll-waited finished\r\n");
   EXPECT_FALSE(object->hasPollerMessageBuffers());
   // The answer may arrive just before the poller is unregistered, so this waits instead of
   // checking once.
   EXPECT_TRUE(WaitUntil([&] { return ActivePollers(object->getId()) == 0; }));
}

TEST_F(ForcedPollTest, ATimedOutWaitReturnsThePartialOutputAndThePollStillEnds)
{
   uint32_t user = NewUser();
   auto object = AddPolled(L"poll-slow", POLL_TYPE_STATUS, user);
   // Closed before the request, so that the poll is sure to stop after its first line.
   object->closeGate();
   // 0 is clamped to the shortest wait, one second.
   JsonDocument answer = Parse(ForcePoll(object->getId(), "status", R"(, "wait": 1, "timeoutSeconds": 0)", user));
   ASSERT_NE(answer, nullptr);
   EXPECT_TRUE(json_is_false(json_object_get(answer.get(), "completed")));
   EXPECT_TRUE(json_is_true(json_object_get(answer.get(), "timedOut")));
   EXPECT_EQ(json_integer_value(json_object_get(answer.get(), "timeoutSeconds")), 1);
   EXPECT_EQ(Text(answer.get(), "partialPollerOutput"), "Status poll of poll-slow started\r\n");
   EXPECT_EQ(Text(answer.get(), "message"), "Poll is still running; partial diagnostic output captured.");
   EXPECT_FALSE(object->hasPollerMessageBuffers()) << "the wait let go of its buffer";
   EXPECT_EQ(ActivePollers(object->getId()), 1);

   object->openGate();
   EXPECT_TRUE(WaitUntil([&] { return ActivePollers(object->getId()) == 0; }));
   // The timeout neither cancelled the poll nor started another: the one poll ran to its end.
   EXPECT_EQ(object->polls().size(), 1u);
}

TEST_F(ForcedPollTest, TwoWaitedPollsOfOneObjectBothGetTheOutput)
{
   uint32_t user = NewUser();
   auto object = AddPolled(L"poll-shared", POLL_TYPE_STATUS, user);
   // Keeps the first poll from ending before the second waiter has joined, so the two waits surely
   // overlap.
   object->closeGate();
   std::string answers[2];
   std::thread waiters[2];
   // i is captured by value because the loop changes it while the threads run. Each thread writes
   // its own element of answers, and the strings are read after the joins.
   for (int i = 0; i < 2; i++)
      waiters[i] = std::thread([&, i] { answers[i] = ForcePoll(object->getId(), "status", R"(, "wait": true, "timeoutSeconds": 60)", user); });
   // Both buffers are attached and both polls are registered before either poll may end.
   ASSERT_TRUE(WaitUntil([&] { return ActivePollers(object->getId()) == 2; }));
   object->openGate();
   for (std::thread &waiter : waiters)
      waiter.join();
   for (const std::string &text : answers)
   {
      JsonDocument answer = Parse(text);
      ASSERT_NE(answer, nullptr) << text;
      EXPECT_TRUE(json_is_true(json_object_get(answer.get(), "completed"))) << text;
      // Messages are sent through the object and name no poll, so one buffer may also hold lines
      // of the other poll. The test therefore looks for the last line instead of comparing the
      // whole text.
      EXPECT_NE(Text(answer.get(), "pollerOutput").find("Status poll of poll-shared finished\r\n"), std::string::npos) << text;
   }
   EXPECT_FALSE(object->hasPollerMessageBuffers());
   // Each waiter had a poll of its own; the second request did not just attach to the first poll.
   EXPECT_EQ(object->polls().size(), 2u);
   EXPECT_TRUE(WaitUntil([&] { return ActivePollers(object->getId()) == 0; }));
}
