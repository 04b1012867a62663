// Which events a rule accepts: one table of rules and events through the
// whole matching order, the time frames against chosen local times, and
// the filter script with its failures and its custom message.
#include "core-db-environment.h"
#include "log-capture.h"
#include "netobj-test-object.h"

#include <ovcore-classes-mobiledevice.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-events-event.h>
#include <ovcore-events-import.h>
#include <ovcore-events-policy.h>
#include <ovcore-events-rule.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-script-objects.h>

#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t CODE = 100200;
constexpr uint32_t OTHER_CODE = 100201;
constexpr uint32_t PARENT_ID = 6001;
constexpr uint32_t SOURCE_ID = 6002;
constexpr uint32_t STRANGER_ID = 6003;
// The fixture registers no object under this id, so looking it up finds nothing. Cases use it for
// an event whose source no longer exists.
constexpr uint32_t GONE_ID = 6099;

// Builds a complete event from a throwaway template. Its one parameter is what filter scripts read
// as $1, and a rootId other than 0 makes the event count as correlated with another one.
std::unique_ptr<Event> MakeEvent(uint32_t code, int severity, uint32_t source, uint64_t rootId = 0)
{
   json_t *definition = json_pack("{s:s,s:i,s:s}", "name", "RULE_TEST", "severity", severity, "message", "Test");
   EventTemplate t(code, definition);
   json_decref(definition);
   auto event = std::make_unique<Event>();
   event->initFromTemplate(t, 1);
   event->setSource(source);
   event->setRootId(rootId);
   event->addParameter(L"first", L"one");
   event->expandMessageText();
   return event;
}

// Asks the rule directly, without a chain walk, and judges by the execution records left on the
// event. Those records stay there, so an event that has matched once would report a match for the
// next rule too: use a fresh event for each question.
bool Matches(const EPRule &rule, Event *event)
{
   EventProcessingPolicy policy;
   EventProcessingContext context(&policy, rule.getChainName(), FindObjectById(event->getSourceId()));
   // No chain walk has filled the stack here, so the id of the main chain, 0, is put on it by
   // hand.
   context.chainStack.push_back(0);
   rule.processEvent(event, &context);
   return !event->getRuleExecutions().empty();
}

// The same through a chain, whose walk screens its rules before it asks them.
bool MatchesInChain(const std::shared_ptr<EPRule> &rule, Event *event)
{
   EventProcessingPolicy policy;
   // Id 0 makes this the chain in which the policy starts its walk; under another id the rule
   // would be reached only through a chain call.
   auto chain = std::make_shared<EventPolicyChain>(0, L"Main", L"");
   chain->appendRule(rule);
   policy.writeLock();
   policy.putChain(chain);
   policy.unlock();
   policy.processEvent(event, FindObjectById(event->getSourceId()));
   return !event->getRuleExecutions().empty();
}

// Takes the calendar values as people write them. March 2027 is stored as tm_year 127 and tm_mon
// 2, because struct tm counts years from 1900 and months from 0.
struct tm LocalTime(int year, int month, int day, int hour, int minute)
{
   struct tm t = {};
   t.tm_year = year - 1900;
   t.tm_mon = month - 1;
   t.tm_mday = day;
   t.tm_hour = hour;
   t.tm_min = minute;
   // A negative value leaves it to mktime to find out whether daylight saving time applies, so the
   // hour asked for is not shifted.
   t.tm_isdst = -1;
   // Called for its side effect: mktime fills in tm_wday, which is still 0 (Sunday) up to here and
   // which the weekday bits of a time frame are compared with.
   mktime(&t);
   return t;
}

// In a frame's date mask the weekdays take bits 32 to 38 with Monday lowest, and the months take
// bits 39 to 50 with January lowest. Days of the month sit below them, day n at bit n.
constexpr uint64_t ALL_WEEKDAYS = 0x7Full << 32;
constexpr uint64_t ALL_MONTHS = 0xFFFull << 39;

// Gives each test a small object tree in the global index: a source below a parent, and a stranger
// related to neither. Index and server flags are process-wide, so whatever a test changes in them
// has to be undone in TearDown.
class RuleMatching : public testing::Test
{
 protected:
   void SetUp() override
   {
      // Matches and MatchesInChain read the execution records of an event, which are event
      // processing metadata.
      g_flags |= AF_EVENT_PROCESSING_METADATA;
      auto parent = std::make_shared<TestObject>(PARENT_ID, L"parent");
      auto source = std::make_shared<TestObject>(SOURCE_ID, L"source");
      // The link is made from both ends by hand. The cases that list or exclude PARENT_ID need it
      // to get from the source to its parent.
      parent->addChildReference(source);
      source->addParentReference(parent);
      g_idxObjectById.put(PARENT_ID, parent);
      g_idxObjectById.put(SOURCE_ID, source);
      g_idxObjectById.put(STRANGER_ID, std::make_shared<TestObject>(STRANGER_ID, L"stranger"));
   }
   void TearDown() override
   {
      // Empties the whole index rather than removing three ids, so objects that a single test
      // registered, such as the mobile device, go as well.
      g_idxObjectById.clear();
      g_flags &= ~AF_EVENT_PROCESSING_METADATA;
   }
};
} // namespace

TEST_F(RuleMatching, FiltersAreTriedInOrderAndEachCanRefuse)
{
   // One row is a rule, given as a function that configures a new EPRule, plus the event to offer
   // it and the expected answer.
   struct Case
   {
      const char *name;
      std::function<void(EPRule &)> setUp;
      uint32_t code;
      int severity;
      uint32_t source;
      uint64_t rootId;
      bool matches;
   };
   // The flag value is captured by copy because the returned function runs later, in the loop,
   // when the parameter is gone.
   auto flags = [](uint32_t f) { return [f](EPRule &r) { r.setFlags(f); }; };
   const uint32_t ALL = RF_ALL_SEVERITIES;
   auto codes = [ALL](std::vector<uint32_t> list)
   {
      return [ALL, list](EPRule &r)
      {
         r.setFlags(ALL);
         for (uint32_t code : list)
            r.addEvent(code);
      };
   };
   // A refusing row is otherwise set up to match, or differs from an accepting row in one setting,
   // so that a wrong answer points to one filter. For instance, the two rows with root id 77
   // differ only in RF_ACCEPT_CORRELATED.
   const Case cases[] = {
       {"flags 0 accept no severity", [](EPRule &r) { r.addEvent(CODE); }, CODE, 0, SOURCE_ID, 0, false},
       {"an empty filter never matches", flags(ALL), CODE, 0, SOURCE_ID, 0, false},
       {"disabled",
        [](EPRule &r)
        {
           r.setFlags(ALL | RF_DISABLED);
           r.addEvent(CODE);
        },
        CODE, 0, SOURCE_ID, 0, false},
       {"correlated without the flag",
        [](EPRule &r)
        {
           r.setFlags(ALL);
           r.addEvent(CODE);
        },
        CODE, 0, SOURCE_ID, 77, false},
       {"correlated with the flag",
        [](EPRule &r)
        {
           r.setFlags(ALL | RF_ACCEPT_CORRELATED);
           r.addEvent(CODE);
        },
        CODE, 0, SOURCE_ID, 77, true},
       {"severity bit missing",
        [](EPRule &r)
        {
           // The event has severity 4, which the critical bit covers and the major bit does not.
           // This row and the next one show that the severity bits are looked at one by one.
           r.setFlags(RF_SEVERITY_MAJOR);
           r.addEvent(CODE);
        },
        CODE, 4, SOURCE_ID, 0, false},
       {"severity bit set",
        [](EPRule &r)
        {
           r.setFlags(RF_SEVERITY_CRITICAL);
           r.addEvent(CODE);
        },
        CODE, 4, SOURCE_ID, 0, true},
       {"listed code",
        [](EPRule &r)
        {
           r.setFlags(ALL);
           r.addEvent(OTHER_CODE);
           r.addEvent(CODE);
        },
        CODE, 0, SOURCE_ID, 0, true},
       {"unlisted code",
        [](EPRule &r)
        {
           r.setFlags(ALL);
           r.addEvent(OTHER_CODE);
        },
        CODE, 0, SOURCE_ID, 0, false},
       {"the last of four codes", codes({OTHER_CODE + 3, OTHER_CODE + 2, OTHER_CODE + 1, CODE}), CODE, 0, SOURCE_ID, 0, true},
       {"one of five codes", codes({OTHER_CODE + 4, OTHER_CODE + 3, CODE, OTHER_CODE + 2, OTHER_CODE + 1}), CODE, 0, SOURCE_ID, 0, true},
       {"none of five codes", codes({OTHER_CODE + 4, OTHER_CODE + 3, OTHER_CODE, OTHER_CODE + 2, OTHER_CODE + 1}), CODE, 0, SOURCE_ID, 0,
        false},
       {"inverted code list",
        [](EPRule &r)
        {
           r.setFlags(ALL | RF_NEGATED_EVENTS);
           r.addEvent(OTHER_CODE);
        },
        CODE, 0, SOURCE_ID, 0, true},
       {"inverted empty code list",
        [](EPRule &r)
        {
           // An empty code list accepts any code, as the "source listed" row shows, and the
           // inversion turns that into accepting none. The source is listed only to keep the
           // filter from being empty.
           r.setFlags(ALL | RF_NEGATED_EVENTS);
           r.addSource(SOURCE_ID);
        },
        CODE, 0, SOURCE_ID, 0, false},
       {"source listed",
        [](EPRule &r)
        {
           r.setFlags(ALL);
           r.addSource(SOURCE_ID);
        },
        CODE, 0, SOURCE_ID, 0, true},
       {"source below a listed parent",
        [](EPRule &r)
        {
           r.setFlags(ALL);
           r.addSource(PARENT_ID);
        },
        CODE, 0, SOURCE_ID, 0, true},
       {"source not listed",
        [](EPRule &r)
        {
           r.setFlags(ALL);
           r.addSource(PARENT_ID);
        },
        CODE, 0, STRANGER_ID, 0, false},
       {"listed source gone",
        [](EPRule &r)
        {
           // Listing the id is not enough: with no object behind it the source does not match,
           // although the event carries the very same number.
           r.setFlags(ALL);
           r.addSource(GONE_ID);
        },
        CODE, 0, GONE_ID, 0, false},
       {"inverted empty source lists",
        [](EPRule &r)
        {
           r.setFlags(ALL | RF_NEGATED_SOURCE);
           r.addEvent(CODE);
        },
        CODE, 0, SOURCE_ID, 0, false},
       {"exclusion before source",
        [](EPRule &r)
        {
           // The same object is both listed and excluded, and the exclusion wins.
           r.setFlags(ALL);
           r.addSource(SOURCE_ID);
           r.addSourceExclusion(SOURCE_ID);
        },
        CODE, 0, SOURCE_ID, 0, false},
       {"exclusion through a parent",
        [](EPRule &r)
        {
           r.setFlags(ALL);
           r.addSource(SOURCE_ID);
           r.addSourceExclusion(PARENT_ID);
        },
        CODE, 0, SOURCE_ID, 0, false},
       {"only exclusions, not excluded",
        [](EPRule &r)
        {
           // Exclusions alone already make the filter non-empty, and any existing object outside
           // them is accepted.
           r.setFlags(ALL);
           r.addSourceExclusion(PARENT_ID);
        },
        CODE, 0, STRANGER_ID, 0, true},
       {"only exclusions, source gone",
        [](EPRule &r)
        {
           r.setFlags(ALL);
           r.addSourceExclusion(PARENT_ID);
        },
        CODE, 0, GONE_ID, 0, false},
       {"only exclusions, source gone, inverted",
        [](EPRule &r)
        {
           // Without an object the source check fails even though nothing excludes it, as in the
           // row before. The inversion turns exactly that refusal into a match.
           r.setFlags(ALL | RF_NEGATED_SOURCE);
           r.addSourceExclusion(PARENT_ID);
        },
        CODE, 0, GONE_ID, 0, true},
       {"no frames, inverted time",
        [](EPRule &r)
        {
           // Having no time frames means any time is fine, so inverting the time check refuses
           // every time.
           r.setFlags(ALL | RF_NEGATED_TIME_FRAMES);
           r.addEvent(CODE);
        },
        CODE, 0, SOURCE_ID, 0, false},
       {"all-day frame",
        [](EPRule &r)
        {
           r.setFlags(ALL);
           // A frame's time is start * 10000 + end, both as HHMM, so 2359 means 00:00 to 23:59.
           // With every date bit set as well, the row does not depend on when the test runs.
           r.addTimeFrame(2359, ~0ull);
        },
        CODE, 0, SOURCE_ID, 0, true},
       {"all-day frame, inverted",
        [](EPRule &r)
        {
           r.setFlags(ALL | RF_NEGATED_TIME_FRAMES);
           r.addTimeFrame(2359, ~0ull);
        },
        CODE, 0, SOURCE_ID, 0, false},
   };
   for (const Case &c : cases)
   {
      // Each row gets a new rule and one event per route. If the two routes shared an event, a
      // match recorded by the first would hide a refusal by the second.
      auto rule = std::make_shared<EPRule>(0);
      c.setUp(*rule);
      std::unique_ptr<Event> event = MakeEvent(c.code, c.severity, c.source, c.rootId);
      EXPECT_EQ(Matches(*rule, event.get()), c.matches) << c.name;
      std::unique_ptr<Event> walked = MakeEvent(c.code, c.severity, c.source, c.rootId);
      EXPECT_EQ(MatchesInChain(rule, walked.get()), c.matches) << c.name << ", in a chain";
   }
}

TEST_F(RuleMatching, AnEmptyFilterIsLoggedEachTimeAnEventReachesIt)
{
   // Log messages number rules from 1, so the rule with id 2 appears as rule 3.
   EPRule rule(2);
   rule.setFlags(RF_ALL_SEVERITIES);
   LogCapture log;
   // One event can serve both calls because a refusal leaves no execution record on it.
   std::unique_ptr<Event> event = MakeEvent(CODE, 0, SOURCE_ID);
   EXPECT_FALSE(Matches(rule, event.get()));
   EXPECT_FALSE(Matches(rule, event.get()));
   EXPECT_EQ(log.count(L"EPP rule 3 in chain \"Main\" ignored because filter is empty"), 2u) << log.dump();
   auto chained = std::make_shared<EPRule>(0);
   chained->setFlags(RF_ALL_SEVERITIES);
   // The chain's screening must not drop this event silently. The rule still refuses it, but the
   // message has to appear as it does on the direct route.
   std::unique_ptr<Event> walked = MakeEvent(CODE, 7, SOURCE_ID);
   EXPECT_FALSE(MatchesInChain(chained, walked.get()));
   EXPECT_EQ(log.count(L"EPP rule 1 in chain \"Main\" ignored because filter is empty"), 1u) << log.dump();
}

TEST_F(RuleMatching, TimeFramesIncludeBothEndsAndNeverWrapPastMidnight)
{
   const uint64_t EVERY_DAY = ~0ull;
   struct Case
   {
      std::vector<uint32_t> frames;
      int hour;
      int minute;
      bool matches;
   };
   // 8001730 is 08:00 to 17:30, so 17:30 matches and 17:31 does not. 22000600 has its start after
   // its end and covers neither 23:00 nor 03:00. A night therefore takes two frames, 22002359 and
   // 600, the latter being 00:00 to 06:00.
   const Case cases[] = {
       {{8001730}, 8, 0, true},   {{8001730}, 17, 30, true},      {{8001730}, 17, 31, false},    {{22000600}, 23, 0, false},
       {{22000600}, 3, 0, false}, {{22002359, 600}, 23, 0, true}, {{22002359, 600}, 3, 0, true}, {{22002359, 600}, 12, 0, false},
   };
   for (const Case &c : cases)
   {
      // No flags or codes are needed, since matchTime is called on its own and the other filters
      // are never asked.
      EPRule rule(0);
      for (uint32_t frame : c.frames)
         rule.addTimeFrame(frame, EVERY_DAY);
      EXPECT_EQ(rule.matchTime(LocalTime(2027, 3, 10, c.hour, c.minute)), c.matches) << c.frames[0] << " at " << c.hour << ":" << c.minute;
   }
}

// 2100 is divisible by 4 but not a leap year: 28 February is its last day.
TEST_F(RuleMatching, TheLastDayOfTheMonthFollowsTheGregorianCalendar)
{
   EPRule rule(0);
   // The mask names no numbered day, so a match can come only from the last-day bit.
   rule.addTimeFrame(2359, TimeFrame::LAST_DAY_OF_MONTH | ALL_WEEKDAYS | ALL_MONTHS);
   struct Case
   {
      int year;
      int month;
      int lastDay;
   };
   // 2000 is divisible by 400 and keeps its 29 February, unlike 2100. All days of the month are
   // tried, so in 2028 the 28th has to be refused before the 29th is accepted.
   for (const Case &c : {Case{2027, 1, 31}, Case{2027, 2, 28}, Case{2028, 2, 29}, Case{2100, 2, 28}, Case{2000, 2, 29}})
   {
      for (int day = 1; day <= c.lastDay; day++)
         EXPECT_EQ(rule.matchTime(LocalTime(c.year, c.month, day, 12, 0)), day == c.lastDay) << c.year << "-" << c.month << "-" << day;
   }
}

TEST_F(RuleMatching, WeekdayAndMonthBitsMustBothBeSet)
{
   // 10 March 2027 is a Wednesday.
   struct tm wednesday = LocalTime(2027, 3, 10, 12, 0);
   // Bits 1 to 31, one for each day of the month. Of the values below, bit 33 is Tuesday and bit
   // 42 is April, while bits 10 and 11 stand for the 10th and the 11th.
   const uint64_t ALL_DAYS = 0xFFFFFFFEull;
   const uint64_t WEDNESDAY = 1ull << 34;
   const uint64_t MARCH = 1ull << 41;
   struct Case
   {
      uint64_t date;
      bool matches;
   };
   for (const Case &c : {Case{ALL_DAYS | WEDNESDAY | MARCH, true}, Case{ALL_DAYS | (1ull << 33) | MARCH, false},
                         Case{ALL_DAYS | WEDNESDAY | (1ull << 42), false}, Case{(1ull << 10) | WEDNESDAY | MARCH, true},
                         Case{(1ull << 11) | WEDNESDAY | MARCH, false}})
   {
      EPRule rule(0);
      rule.addTimeFrame(2359, c.date);
      EXPECT_EQ(rule.matchTime(wednesday), c.matches) << std::hex << c.date;
   }
}

TEST_F(RuleMatching, TheFilterScriptDecidesLastAndAFailingOneLetsTheEventThrough)
{
   struct Case
   {
      const wchar_t *script;
      bool matches;
      const wchar_t *customMessage;
      const wchar_t *logLine;
   };
   // The custom message is taken over only when the script accepts the event and the variable
   // holds a string; an array is ignored without spoiling the match. Reading a member of null is a
   // run-time error, and a script that ends that way counts as acceptance.
   const Case cases[] = {
       {L"return $event.code == 100200;", true, nullptr, nullptr},
       {L"return false;", false, nullptr, nullptr},
       {L"return 0;", false, nullptr, nullptr},
       {L"return EVENT_CODE == 100200 and SEVERITY_TEXT == \"MAJOR\" and $1 == \"one\";", true, nullptr, nullptr},
       {L"CUSTOM_MESSAGE = \"custom\"; return true;", true, L"custom", nullptr},
       {L"CUSTOM_MESSAGE = \"custom\"; return false;", false, nullptr, nullptr},
       {L"CUSTOM_MESSAGE = [1, 2]; return true;", true, nullptr, nullptr},
       {L"x = null; return x.y;", true, nullptr,
        L"Failed to execute filter script for event processing policy rule #4 in chain \"Main\" (Error 14 in line 1: "},
   };
   for (const Case &c : cases)
   {
      EPRule rule(3);
      rule.setFlags(RF_ALL_SEVERITIES);
      // The rule lists no codes or sources, and a script alone is enough to keep its filter from
      // being empty.
      rule.setFilterScript(c.script);
      // Stops here if the script did not compile: a rule without a program accepts the event,
      // which the rows expecting true could not tell from a script that ran.
      ASSERT_TRUE(rule.hasFilterProgram()) << c.script;
      LogCapture log;
      std::unique_ptr<Event> event = MakeEvent(CODE, 3, SOURCE_ID);
      EXPECT_EQ(Matches(rule, event.get()), c.matches) << c.script;
      // A null expectation is met only by a null pointer, so an empty custom message would fail
      // the row.
      EXPECT_STREQ(event->getCustomMessage().cstrOrNull(), c.customMessage) << c.script;
      if (c.logLine != nullptr)
         EXPECT_TRUE(log.contains(c.logLine)) << log.dump();
   }
}

// The item an event names reaches the filter as "$dci" through what data
// collection installs at start-up; an item the source does not have, or an
// event of no item, gives none.
TEST_F(RuleMatching, TheFilterScriptSeesTheItemTheEventNames)
{
   auto device = std::make_shared<MobileDevice>(L"phone", L"IMEI-RULE");
   // The event carries only the id of its source, so the device has to be in the index for Matches
   // to find it.
   g_idxObjectById.put(device->getId(), device);
   ImportContext context;
   json_t *definition = json_pack("{s:s}", "name", "battery.temp");
   auto item = new DCItem(definition, device, &context);
   json_decref(definition);
   ASSERT_TRUE(device->addDCObject(item, false, false));
   struct Case
   {
      uint32_t dciId;
      bool matches;
   };
   // The id after the item's own belongs to no item of this device, and 0 means that the event
   // names no item.
   const Case cases[] = {{item->getId(), true}, {item->getId() + 1, false}, {0, false}};
   EPRule rule(0);
   rule.setFlags(RF_ALL_SEVERITIES);
   // The null check has to come first. Reading the name of a null $dci would fail, and a failed
   // script lets the event through, so the rows without an item would match.
   rule.setFilterScript(L"return $dci != null and $dci.name == \"battery.temp\";");
   for (const Case &c : cases)
   {
      std::unique_ptr<Event> event = MakeEvent(CODE, 0, device->getId());
      event->setDciId(c.dciId);
      EXPECT_EQ(Matches(rule, event.get()), c.matches) << c.dciId;
   }
}

// One rule runs its filter for event after event; each run must find what
// a new VM would, whatever the runs before it left: fresh globals, and the
// server's persistent storage, which every run shares.
TEST_F(RuleMatching, EachRunOfAFilterScriptStartsAfreshWhateverTheLastOneDid)
{
   // Persistent storage outlives the rule and the fixture, so the key is removed before the first
   // run as well as at the end.
   DeletePersistentStorageValue(L"k");
   struct Case
   {
      const wchar_t *script;
      uint32_t source;
      bool matches;
   };
   // The order of the rows is part of the test. The global set by the first run must be gone in
   // the second, the stored key must still be there in the fourth, and $object must become null
   // for a missing source and come back for the next event.
   const Case cases[] = {
       {L"if (seen != null) return false; seen = 1; return true;", SOURCE_ID, true},
       {L"if (seen != null) return false; seen = 1; return true;", SOURCE_ID, true},
       {L"if (ReadPersistentStorage(\"k\") != null) return false; WritePersistentStorage(\"k\", 1); return true;", SOURCE_ID, true},
       {L"if (ReadPersistentStorage(\"k\") != null) return false; WritePersistentStorage(\"k\", 1); return true;", SOURCE_ID, false},
       {L"return $object == null;", SOURCE_ID, false},
       {L"return $object == null;", GONE_ID, true},
       {L"return $object == null;", SOURCE_ID, false},
   };
   EPRule rule(0);
   rule.setFlags(RF_ALL_SEVERITIES);
   const wchar_t *compiled = nullptr;
   for (const Case &c : cases)
   {
      if (compiled != c.script)
         rule.setFilterScript(compiled = c.script);
      std::unique_ptr<Event> event = MakeEvent(CODE, 0, c.source);
      EXPECT_EQ(Matches(rule, event.get()), c.matches) << c.script << " from " << c.source;
   }
   // The script stored the number 1, and the storage hands it back as text.
   EXPECT_EQ(std::wstring(GetPersistentStorageValue(L"k").cstr()), L"1");
   DeletePersistentStorageValue(L"k");
}

TEST_F(RuleMatching, AScriptThatDoesNotCompileLeavesTheRuleWithoutFilterAndReportsIt)
{
   EPRule rule(0);
   rule.setFlags(RF_ALL_SEVERITIES);
   rule.addEvent(CODE);
   LogCapture log;
   rule.setFilterScript(L"return (;");
   EXPECT_FALSE(rule.hasFilterProgram());
   // The rule keeps the compile failure as an error bit, and the mask leaves any other error bits
   // out of the comparison.
   EXPECT_EQ(rule.getErrors() & RULE_ERROR_FILTER_SCRIPT, static_cast<uint32_t>(RULE_ERROR_FILTER_SCRIPT));
   EXPECT_TRUE(log.contains(L"Failed to compile evaluation script for event processing policy rule #1 in chain \"Main\"")) << log.dump();
   std::unique_ptr<Event> event = MakeEvent(CODE, 0, SOURCE_ID);
   // With no program to run, the code list decides alone. The rule goes on working with a wider
   // filter than its writer intended, which is why the error bit and the log line matter.
   EXPECT_TRUE(Matches(rule, event.get()));
}
