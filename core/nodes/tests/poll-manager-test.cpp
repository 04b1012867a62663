// The poll manager's scan on "POLLERS": a status and a configuration poll
// due together are queued status first and run one after the other, nothing
// is queued twice while they run, and SHOW POLLERS and the "Server.Pollers."
// metrics see them meanwhile; hidden objects wait, forcing flags wake quiet
// ones, and the console's POLL forces the polls an object takes.
#include "lookup-tree.h"
#include "polled-object.h"
#include "wait-until.h"

#include <ovcore-kernel-ha-controller.h>
#include <ovcore-nodes-node.h>
#include <ovcore-nodes-poll-manager.h>
#include <ovcore-objects-poller-count.h>
#include <ovcore-nodes-pollers.h>
#include <ovcore-objects.h>
#include <ovcore-server-console.h>
#include <ovcore-server-internal-metrics.h>
#include <ovcore-server.h>

#include <ovrcc.h>
#include <ovsrvbufferconsole.h>
#include <ovsrvflags.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>
#include <jansson.h>

#include <functional>


namespace
{
// Gives each test its own poller pool in the global the scan uses. The pool is destroyed before
// the object store is reset, so no worker is left polling objects while the store is emptied.
class PollManagerTest : public testing::Test
{
 protected:
   void SetUp() override { g_pollerThreadPool = ThreadPoolCreate(L"POLLERS", 2, 4); }
   void TearDown() override
   {
      ThreadPoolDestroy(g_pollerThreadPool);
      g_pollerThreadPool = nullptr;
      ResetObjectStore();
   }
};

// What the pool's workers do, waited for; the test fails at the deadline.
template <typename Condition> bool WaitForWorkers(Condition condition)
{
   // Gives false after 30 seconds instead of failing by itself, so callers wrap it in ASSERT_TRUE
   // or EXPECT_TRUE.
   return WaitUntil(condition, 30000);
}

// A failed lookup is reported but does not stop the test; the buffer starts out empty, so the
// comparison that follows still has a defined value.
std::wstring Metric(const wchar_t *name)
{
   wchar_t value[64] = L"";
   EXPECT_EQ(GetLocalManagementServerMetric(name, value, 64), DCE_SUCCESS) << name;
   return value;
}

std::wstring ConsoleOutput(void (*command)(ServerConsole *))
{
   StringBufferConsole console;
   command(&console);
   return console.getOutput().cstr();
}
} // namespace

TEST_F(PollManagerTest, StatusAndConfigurationDueTogetherRunInOrderAndNeverTwice)
{
   auto object = Insert(std::make_shared<PolledObject>(0, POLL_TYPE_STATUS | POLL_TYPE_CONFIGURATION));
   ScanObjectsForPolling(UINT32_MAX);
   // The status poll records "status" and then blocks until releaseStatusPolls(). From here to
   // that call the picture stands still, with one poll running and one waiting, so the counts and
   // listings below do not race with the workers.
   ASSERT_TRUE(WaitForWorkers([&] { return object->polls().size() == 1; }));
   EXPECT_EQ(GetPollerCount(), 2) << "both queued";

   ScanObjectsForPolling(UINT32_MAX);
   EXPECT_EQ(GetPollerCount(), 2) << "neither is queued again while pending";
   // A poll counts from the moment it is queued: configuration shows 1 although it has not
   // started.
   EXPECT_EQ(Metric(L"Server.Pollers.Status"), L"1");
   EXPECT_EQ(Metric(L"Server.Pollers.Configuration"), L"1");
   EXPECT_EQ(Metric(L"Server.Pollers.Topology"), L"0");
   EXPECT_EQ(Metric(L"Server.Pollers.Total"), L"2");
   wchar_t line[128];
   // The whole line is compared, padding included: the ID right-aligned in 9 places and the name
   // filled up to 30. The STAT and CONF lines differ in state as well, which shows that the second
   // poll is held back.
   swprintf(line, 128, L"STAT | %9u | %-30ls | started\n", object->getId(), L"polled");
   std::wstring pollers = ConsoleOutput(ShowPollers);
   EXPECT_NE(pollers.find(line), std::wstring::npos) << pollers;
   swprintf(line, 128, L"CONF | %9u | %-30ls | awaiting execution\n", object->getId(), L"polled");
   EXPECT_NE(pollers.find(line), std::wstring::npos) << pollers;
   std::wstring summary = ConsoleOutput(ShowPollerSummary);
   EXPECT_NE(summary.find(L"\nStatus .............. 1\nConfiguration ....... 1\nInstance discovery .. 0\n"), std::wstring::npos) << summary;
   EXPECT_NE(summary.find(L"\nTotal ............... 2\n\n"), std::wstring::npos) << summary;

   object->releaseStatusPolls();
   ASSERT_TRUE(WaitForWorkers([] { return GetPollerCount() == 0; }));
   // "status ended" before "configuration" proves that the second poll waited for the first to
   // finish, not just to start. The list is read only once the poller count is 0, when nothing can
   // be added to it.
   EXPECT_EQ(object->polls(), (std::vector<std::wstring>{L"status", L"status ended", L"configuration"}));
   EXPECT_NE(ConsoleOutput(ShowPollerSummary).find(L"\nTotal ............... 0\n"), std::wstring::npos);

   ScanObjectsForPolling(UINT32_MAX);
   EXPECT_EQ(GetPollerCount(), 0) << "both just completed";
}

TEST_F(PollManagerTest, AnUnpublishedObjectIsNotPolledUntilPublished)
{
   auto object = std::make_shared<PolledObject>(0, POLL_TYPE_CONFIGURATION);
   // Hidden before it is inserted, so the store never holds it in a state where a scan could poll
   // it.
   object->unpublish();
   Insert(object);
   ScanObjectsForPolling(UINT32_MAX);
   EXPECT_EQ(GetPollerCount(), 0);
   object->publish();
   ScanObjectsForPolling(UINT32_MAX);
   ASSERT_TRUE(WaitForWorkers([&] { return object->polls().size() == 1; }));
}

TEST_F(PollManagerTest, AForcedPollWakesAQuietObjectAtTheNextScan)
{
   auto object = Insert(std::make_shared<PolledObject>(0, POLL_TYPE_CONFIGURATION));
   ScanObjectsForPolling(UINT32_MAX);
   // Waits for the count to reach 0 as well, because a poll is recorded while its poller still
   // exists. Otherwise the next scan might skip the object for being pending, which would say
   // nothing about its being quiet.
   ASSERT_TRUE(WaitForWorkers([&] { return (object->polls().size() == 1) && (GetPollerCount() == 0); }));
   ScanObjectsForPolling(UINT32_MAX);
   EXPECT_EQ(object->polls().size(), 1u) << "polled just now";
   object->forceConfigurationPoll();
   ScanObjectsForPolling(UINT32_MAX);
   ASSERT_TRUE(WaitForWorkers([&] { return object->polls().size() == 2; }));
}

TEST_F(PollManagerTest, ConsolePollForcesOnlyThePollsTheObjectTakes)
{
   auto object = Insert(std::make_shared<PolledObject>(0, POLL_TYPE_STATUS));
   // Released in advance, so the forced status poll runs straight through instead of blocking.
   object->releaseStatusPolls();
   const struct
   {
      const wchar_t *type;
      const wchar_t *output;
      // The total grows over the cases, as they share one object. The status poll adds two
      // records, "status" and "status ended"; the configuration case prints no error yet adds
      // none, since this object takes status polls only.
      size_t polls; // recorded so far
   } cases[] = {
       {L"configuration", L"", 0},
       {L"topology", L"ERROR: this poll type can only be initiated for node objects\n\n", 0},
       {L"map", L"ERROR: this poll type can only be initiated for network map objects\n\n", 0},
       {L"status", L"", 2},
   };
   for (const auto &c : cases)
   {
      std::wstring command = std::wstring(L"poll ") + c.type + L" " + std::to_wstring(object->getId());
      StringBufferConsole console;
      ProcessConsoleCommand(command.c_str(), &console);
      EXPECT_STREQ(console.getOutput().cstr(), c.output) << command;
      EXPECT_TRUE(WaitForWorkers([&] { return (GetPollerCount() == 0) && (object->polls().size() == c.polls); })) << command;
   }
   EXPECT_FALSE(object->getPollState(0).isPending()) << "the forced poll completed";
}

// Every way a node comes to need a configuration poll wakes it: the next
// scan runs the poll instead of one a poll interval later.
TEST_F(PollManagerTest, ANodeAskedForAConfigurationPollIsLookedAtByTheNextScan)
{
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   // Serves both as the mask for reading the flags back and as the default expectation. The tunnel
   // case overrides it and so also checks that no capability recheck was asked for.
   const uint32_t FULL = NDF_CONFIGURATION_POLL_FORCED | NDF_RECHECK_CAPABILITIES;
   const struct
   {
      const char *what;
      std::function<void(Node &)> ask;
      uint32_t flags = FULL;
   } cases[] = {
       {"asked directly, as by its cluster", [](Node &node) { node.requestFullConfigurationPoll(); }},
       {"made for a tunnel that bound to it", [](Node &node) { node.requestConfigurationPoll(); }, NDF_CONFIGURATION_POLL_FORCED},
       {"its address changed under a name that is the address", [](Node &node) { node.changeIPAddress(Address(L"10.9.0.2")); }},
       {"moved to another zone", [](Node &node) { node.changeZone(5); }},
       {"given another primary name by a client",
        [](Node &node)
        {
           // json_pack() returns a new reference, which this lambda owns and drops after the call.
           json_t *change = json_pack("{s:s}", "primaryName", "10.9.0.3");
           EXPECT_EQ(node.modifyFromJSON(change, nullptr), RCC_SUCCESS);
           json_decref(change);
        }},
   };
   for (const auto &c : cases)
   {
      auto node = Insert(std::make_shared<Node>(L"10.9.0.1", Address(L"10.9.0.1"), 0));
      // The name equals the address, which the address change case depends on.
      node->setPrimaryHostName(L"10.9.0.1");
      Pollable *pollable = node->getPollable();
      time_t now = time(nullptr);
      // Every poll type is marked as completed now, since a single one still due would keep the
      // object awake. getPollState() gives a const reference, hence the cast.
      for (int i = 0; i < Pollable::STATE_COUNT; i++)
         const_cast<PollState &>(pollable->getPollState(i)).setLastCompleted(now);
      // Has to follow the loop, so that the quiet time is worked out from the new completion
      // times. The assertion after it is the precondition of the case: only an object that was
      // quiet can show that the request woke it.
      pollable->renewQuietTime(pollable->getWakeCount());
      ASSERT_TRUE(pollable->isQuietAt(now)) << c.what << ": every poll just completed";
      c.ask(*node);
      EXPECT_EQ(node->getRuntimeFlags() & FULL, c.flags) << c.what;
      EXPECT_FALSE(pollable->isQuietAt(now)) << c.what;
      node->deleteObject();
   }
}

TEST_F(PollManagerTest, TheServerNodeIsRecheckedEvery120PassesAndAtOnceWhenTheClusterObjectUpdateIsAsked)
{
   int passes = 0;
   // Calls 1 to 119 must say no; call 120 says yes and sets the counter back to 0.
   for (int i = 1; i < 120; i++)
      ASSERT_FALSE(IsManagementNodeRecheckDue(&passes)) << i;
   EXPECT_TRUE(IsManagementNodeRecheckDue(&passes)) << "pass 120";
   EXPECT_EQ(passes, 0);

   // The counter has just been reset, so only the request can make the next call say yes. That
   // call uses the request up, and the one after it says no.
   HAChannelRequestClusterObjectUpdate();
   EXPECT_TRUE(IsManagementNodeRecheckDue(&passes)) << "asked for";
   EXPECT_EQ(passes, 0);
   EXPECT_FALSE(IsManagementNodeRecheckDue(&passes)) << "the request was taken";

   // The loop has no step of its own: the function advances passes through the pointer, and the
   // loop ends at 119, one call short of the regular recheck.
   for (passes = 0; passes < 119;)
      IsManagementNodeRecheckDue(&passes);
   // Both reasons now fall on the same call. One recheck must answer both, or the leftover request
   // would make the last call say yes.
   HAChannelRequestClusterObjectUpdate();
   EXPECT_TRUE(IsManagementNodeRecheckDue(&passes)) << "pass 120, asked for too";
   EXPECT_FALSE(IsManagementNodeRecheckDue(&passes)) << "the request went with that recheck";
}
