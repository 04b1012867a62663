// When items are due: each schedule type asked at times the test names
// (the collector's clock is the argument), forced polls, origins that are
// never polled, the agent cache mode and the custom schedules message.
#include "dc-test-fixture.h"

#include "log-capture.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-script-objects.h>
#include <ovcore-script-env-server.h>
#include <ovcore-kernel-settings.h>

#include <ovcp.h>
#include <ovsl-library.h>
#include <ovstrlist.h>

namespace
{
// 2026-01-01 00:00:00 UTC.
constexpr time_t T0 = 1767225600;

// A node whose agent has said it cannot cache values.
class CachelessNode : public Node
{
 public:
   using Node::Node;
   // Adds the one state bit and leaves the node's other state as it is.
   void markCacheless() { m_state |= NodeState::CacheModeNotSupported; }
};

class ScheduleTest : public DataCollectionTest
{
 protected:
   // The seconds after from at which the item was due, polling it each time.
   std::vector<int> dueSeconds(DCObject &item, time_t from, int seconds)
   {
      std::vector<int> due;
      // The last second asked is one less than the count, which is why callers pass 181 to include
      // second 180.
      for (int s = 0; s < seconds; s++)
      {
         if (item.isReadyForPolling(from + s))
         {
            due.push_back(s);
            // The poll time is kept in milliseconds, while the clock argument is in seconds.
            // Without this update the item would look never polled and be due at every second.
            item.setLastPollTime(static_cast<int64_t>(from + s) * 1000);
         }
      }
      return due;
   }

   std::shared_ptr<CountingItem> advancedItem(std::initializer_list<const wchar_t *> schedules)
   {
      auto item = makeItem(L"Agent.Uptime", DCI_ORIGIN_INTERNAL, DCI_SCHEDULE_ADVANCED);
      auto list = new StringList();
      for (const wchar_t *s : schedules)
         list->add(s);
      // The item takes the list over, so it is not freed here.
      item->setSchedules(list);
      return item;
   }
};
} // namespace

TEST_F(ScheduleTest, EffectiveIntervalsComeFromTheTypesAndTexts)
{
   LogCapture log;
   // Intervals may carry a unit, so "5m" is 5 * 60 = 300 seconds. Zero, unreadable and missing
   // texts all end at the minimum of 1. An advanced item ignores its text and reports 60.
   struct Case
   {
      int scheduleType;
      const wchar_t *interval;
      int32_t effective;
   } cases[] = {
       {DCI_SCHEDULE_DEFAULT, nullptr, 60}, {DCI_SCHEDULE_CUSTOM, L"300", 300}, {DCI_SCHEDULE_CUSTOM, L"5m", 300},
       {DCI_SCHEDULE_CUSTOM, L"0", 1},      {DCI_SCHEDULE_CUSTOM, L"soon", 1},  {DCI_SCHEDULE_CUSTOM, nullptr, 1},
       {DCI_SCHEDULE_ADVANCED, L"30", 60},
   };
   for (const Case &c : cases)
   {
      auto item = makeItem(L"Agent.Uptime", DCI_ORIGIN_INTERNAL, c.scheduleType, c.interval);
      EXPECT_EQ(item->getEffectivePollingInterval(), c.effective) << (c.interval ? c.interval : L"(null)");
   }
   // The expected text holds a fixed id, 105, that of the item made for the fifth row, so adding
   // or moving rows above "soon" can break this check.
   EXPECT_EQ(log.count(L"Cannot parse polling interval \"soon\" for DCI Agent.Uptime [105] on object host"), 1u) << log.dump();

   auto item = makeItem(L"kept");
   EXPECT_EQ(item->getEffectiveRetentionTime(), 30);
   // Until the type is custom the text has no effect and the default of 30 days applies.
   item->setRetentionType(DCI_RETENTION_CUSTOM);
   // Retention is in days, with or without the word, and unreadable text gives the minimum of 1.
   // The macro is not expanded here and so counts as unreadable too.
   struct Retention
   {
      const wchar_t *text;
      int32_t effective;
   } retentions[] = {{L"90", 90}, {L"14 days", 14}, {L"long", 1}, {L"%{node_id}", 1}};
   for (const Retention &r : retentions)
   {
      item->setRetention(r.text);
      EXPECT_EQ(item->getEffectiveRetentionTime(), r.effective) << r.text;
   }
   item->setPollingIntervalType(DCI_SCHEDULE_CUSTOM);
   // Had the macro been expanded, the text would be a number ending in 0. Left as it is, it cannot
   // be parsed and the plain getter gives 0, without the minimum of 1 that the effective interval
   // applies.
   item->setPollingInterval(L"%{node_id}0");
   EXPECT_EQ(item->getPollingInterval(), 0) << "the kernel's text macros know no %{node_id}";
}

TEST_F(ScheduleTest, IntervalItemsAreDueOnceEachIntervalAndUnsupportedOnesTenTimesLessOften)
{
   auto item = makeItem(L"Agent.Uptime", DCI_ORIGIN_INTERNAL, DCI_SCHEDULE_CUSTOM, L"60");
   // An item that has never been polled is due at once, hence the 0 at the front.
   EXPECT_EQ(dueSeconds(*item, T0, 181), (std::vector<int>{0, 60, 120, 180}));

   auto unsupported = makeItem(L"Agent.Version", DCI_ORIGIN_INTERNAL, DCI_SCHEDULE_CUSTOM, L"60");
   // In this status the interval is stretched tenfold, 60 * 10 = 600 seconds, so the item is still
   // tried now and then.
   unsupported->setStatus(ITEM_STATUS_NOT_SUPPORTED, false, false);
   EXPECT_EQ(dueSeconds(*unsupported, T0, 1201), (std::vector<int>{0, 600, 1200}));

   auto later = makeItem(L"Agent.Later");
   // The start time itself already counts: the item is due at second 30, not 31. The deferral
   // below ends in the same way, at second 10.
   later->setStartTime(T0 + 30);
   EXPECT_EQ(dueSeconds(*later, T0, 31), (std::vector<int>{30}));

   auto deferred = makeItem(L"Agent.Deferred");
   deferred->setPollingDeferredUntil(T0 + 10);
   EXPECT_EQ(dueSeconds(*deferred, T0, 11), (std::vector<int>{10}));

   auto disabled = makeItem(L"Agent.Disabled");
   disabled->setStatus(ITEM_STATUS_DISABLED, false, true);
   auto busy = makeItem(L"Agent.Busy");
   // The busy flag marks an item already handed out for polling; it must not be due a second time.
   busy->setBusyFlag();
   EXPECT_TRUE(dueSeconds(*disabled, T0, 5).empty());
   EXPECT_TRUE(dueSeconds(*busy, T0, 5).empty());
}

TEST_F(ScheduleTest, DefaultItemsFollowTheServersDefaultInterval)
{
   // The default is a global shared with other tests, some of which expect 60, so it is put back
   // at the end. The check in between is an EXPECT, which does not leave the function early.
   uint32_t saved = g_defaultDCIPollingInterval;
   g_defaultDCIPollingInterval = 20;
   auto item = makeItem(L"Agent.Uptime");
   EXPECT_EQ(dueSeconds(*item, T0, 41), (std::vector<int>{0, 20, 40}));
   g_defaultDCIPollingInterval = saved;
}

TEST_F(ScheduleTest, AdvancedSchedulesFireOncePerMatchingMinuteOrOnEveryMatchingSecond)
{
   // A five-field schedule matches for the whole minute, yet the item is due only at its first
   // second: once polled at 0 it waits until 60.
   auto everyMinute = advancedItem({L"* * * * *"});
   EXPECT_EQ(dueSeconds(*everyMinute, T0, 150), (std::vector<int>{0, 60, 120}));

   // The sixth field is for seconds, and with it each matching second counts on its own, so one
   // minute can hold several polls.
   auto everyFifteenSeconds = advancedItem({L"* * * * * */15"});
   EXPECT_EQ(dueSeconds(*everyFifteenSeconds, T0, 61), (std::vector<int>{0, 15, 30, 45, 60}));

   // Any one of the schedules is enough. Minute 0 matches the second text at second 0, and minute
   // 5 matches the first at 5 * 60 = 300.
   auto secondMatch = advancedItem({L"5 * * * *", L"0 * * * *"});
   EXPECT_EQ(dueSeconds(*secondMatch, T0, 400), (std::vector<int>{0, 300}));

   auto none = makeItem(L"none", DCI_ORIGIN_INTERNAL, DCI_SCHEDULE_ADVANCED);
   EXPECT_TRUE(dueSeconds(*none, T0, 120).empty());
   // The check time moves on even when nothing is due; the last second asked was 119.
   EXPECT_EQ(none->getLastCheck(), T0 + 119);
}

TEST_F(ScheduleTest, AScriptNamesTheScheduleOrNothingWithoutItsBracket)
{
   // The script is compiled against this environment, so it is taken out of the library again
   // before the environment goes out of scope.
   OVSL_ServerEnv env;
   GetServerScriptLibrary()->addScript(
       new OVSL_LibraryScript(900, uuid::generate(), L"Schedules::Hourly", MemCopyStringW(L"return \"0 * * * *\";"), &env));
   LogCapture log;
   auto byScript = advancedItem({L"%[Schedules::Hourly]"});
   EXPECT_EQ(byScript->expandSchedule(L"%[Schedules::Hourly]"), L"0 * * * *");
   // The start is 3000 seconds, or 50 minutes, into the hour, so the next minute 0 comes 600
   // seconds later. The range ends well before the one after that.
   EXPECT_EQ(dueSeconds(*byScript, T0 + 3000, 1201), (std::vector<int>{600}));

   // Without the closing bracket no script can be named. The schedule expands to nothing, so the
   // item is never due, and the log tells why.
   auto broken = advancedItem({L"%[Schedules::Hourly"});
   EXPECT_TRUE(dueSeconds(*broken, T0, 61).empty());
   EXPECT_TRUE(log.contains(L"DCObject::expandSchedule: invalid script schedule syntax in " + std::to_wstring(broken->getId()) +
                            L" [Agent.Uptime]"));
   // Text that is not a script reference comes back unchanged.
   EXPECT_EQ(byScript->expandSchedule(L"*/5 * * * *"), L"*/5 * * * *");
   // The library is global, so a script left in it would be visible to later tests.
   GetServerScriptLibrary()->deleteScript(900u);
}

TEST_F(ScheduleTest, AForcedPollMakesAnItemDueAtOnceUnlessItCannotBePolled)
{
   LogCapture log;
   auto item = makeItem(L"Agent.Uptime", DCI_ORIGIN_INTERNAL, DCI_SCHEDULE_CUSTOM, L"3600");
   // Two things hold this item back at T0 + 5: its next regular poll is due at T0 + 3600, and
   // polling is deferred until T0 + 100. The forced poll has to override both.
   item->setLastPollTime(static_cast<int64_t>(T0) * 1000);
   item->setPollingDeferredUntil(T0 + 100);
   EXPECT_FALSE(item->isReadyForPolling(T0 + 5));
   item->requestForcePoll(4);
   EXPECT_TRUE(item->isReadyForPolling(T0 + 5));
   // Processing the request hands back the value it was made with, here 4.
   EXPECT_EQ(item->processForcePoll(), 4);

   auto disabled = makeItem(L"Agent.Disabled");
   disabled->setStatus(ITEM_STATUS_DISABLED, false, true);
   disabled->requestForcePoll(4);
   EXPECT_FALSE(disabled->isReadyForPolling(T0));
   // The readiness check has already dropped the request, so there is nothing left to process and
   // the result is -1. The request is not kept until the item is enabled again.
   EXPECT_EQ(disabled->processForcePoll(), -1);
   EXPECT_TRUE(log.contains(L"Forced poll of DC object Agent.Disabled [" + std::to_wstring(disabled->getId()) + L"] on node host [" +
                            std::to_wstring(node->getId()) + L"] cancelled"));

   // Values of these origins are not fetched by polling, so even a forced poll does not make them
   // due.
   for (int origin : {DCI_ORIGIN_PUSH, DCI_ORIGIN_OTLP, DCI_ORIGIN_COMPUTED})
   {
      auto pushed = makeItem(L"pushed", origin);
      EXPECT_TRUE(dueSeconds(*pushed, T0, 3).empty()) << origin;
      pushed->requestForcePoll(1);
      EXPECT_FALSE(pushed->isReadyForPolling(T0)) << origin;
   }
}

TEST_F(ScheduleTest, TheAgentCachesOnlyWhatItCanCollect)
{
   auto proxy = Insert(std::make_shared<Node>(L"proxy", Address(L"10.7.0.9"), 0));
   // The snmpProxy column is a yes or no, not an id. An SNMP item is cached only with a proxy set
   // and no agent name, and a Modbus item not even with a proxy. For agent items the flags decide:
   // 0x1000 gives on, 0 and 0x2000 give off.
   struct Case
   {
      int origin;
      uint32_t flags;
      uint32_t snmpProxy;
      const wchar_t *agentName;
      int16_t mode;
   } cases[] = {
       {DCI_ORIGIN_INTERNAL, 0x1000, 0, nullptr, AGENT_CACHE_OFF}, {DCI_ORIGIN_AGENT, 0x1000, 0, nullptr, AGENT_CACHE_ON},
       {DCI_ORIGIN_AGENT, 0, 0, nullptr, AGENT_CACHE_OFF},         {DCI_ORIGIN_SNMP, 0x1000, 0, nullptr, AGENT_CACHE_OFF},
       {DCI_ORIGIN_SNMP, 0x1000, 1, nullptr, AGENT_CACHE_ON},      {DCI_ORIGIN_SNMP, 0x1000, 1, L"ups", AGENT_CACHE_OFF},
       {DCI_ORIGIN_MODBUS, 0x1000, 1, nullptr, AGENT_CACHE_OFF},   {DCI_ORIGIN_AGENT, 0x2000, 0, nullptr, AGENT_CACHE_OFF},
   };
   for (const Case &c : cases)
   {
      // The node is shared by the rows, so a row without a proxy must clear the one set by the row
      // before.
      node->setProxy(ProxyKind::SNMP, c.snmpProxy ? proxy->getId() : 0);
      auto item = makeItem(L"Metric", c.origin);
      item->setFlags(c.flags);
      item->setSnmpAgentName(c.agentName);
      EXPECT_EQ(item->getAgentCacheMode(), c.mode) << c.origin << " " << c.flags;
   }

   auto cached = makeItem(L"Agent.Cached", DCI_ORIGIN_AGENT);
   cached->setFlags(0x1000);
   // While the agent collects and caches the item itself, the server must not poll it as well, so
   // it is never due here.
   EXPECT_TRUE(dueSeconds(*cached, T0, 5).empty());
   // A source node that cannot be found turns caching off. With a known node as the source it is
   // on again.
   cached->setSourceNode(12345);
   EXPECT_EQ(cached->getAgentCacheMode(), AGENT_CACHE_OFF);
   cached->setSourceNode(proxy->getId());
   EXPECT_EQ(cached->getAgentCacheMode(), AGENT_CACHE_ON);

   auto cacheless = Insert(std::make_shared<CachelessNode>(L"cacheless", Address(L"10.7.0.10"), 0));
   cacheless->markCacheless();
   // It is the source node's state that counts here, not that of the item's owner.
   cached->setSourceNode(cacheless->getId());
   EXPECT_EQ(cached->getAgentCacheMode(), AGENT_CACHE_OFF) << "an agent that cannot cache leaves the item to the server";
   // With caching off the server polls the item itself. It was never due before, so its last poll
   // time is still unset and it is due at the first second.
   EXPECT_EQ(dueSeconds(*cached, T0, 1), std::vector<int>{0});
}

TEST_F(ScheduleTest, SchedulesGoIntoAMessageAfterTheirCount)
{
   auto item = advancedItem({L"0 * * * *", L"30 * * * *", L"*/5 * * * * 10"});
   OVCPMessage msg;
   // The count goes into field 1000 and the texts follow from 1001, which is the layout the
   // StringList constructor below reads back.
   item->fillSchedulingDataMessage(&msg, 1000);
   EXPECT_EQ(msg.getFieldAsUInt32(1000), 3u);
   StringList sent(msg, 1001, 1000);
   EXPECT_EQ(String::join(sent, L"|"), L"0 * * * *|30 * * * *|*/5 * * * * 10");

   OVCPMessage empty;
   makeItem(L"plain")->fillSchedulingDataMessage(&empty, 1000);
   // An item without schedules still writes its count, so the receiver gets an explicit 0 and not
   // a missing field.
   EXPECT_TRUE(empty.isFieldExist(1000));
   EXPECT_EQ(empty.getFieldAsUInt32(1000), 0u);
   EXPECT_FALSE(empty.isFieldExist(1001));
}
