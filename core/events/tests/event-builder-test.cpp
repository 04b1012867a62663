// Posting through the builder on a database made by the creation script:
// the two refusals that use no event ID, what posting fills in, parameters
// from a client message, the builder script, events held on a local queue
// and released in order, the event ID counter after a restart, and the
// watchdog's reports.
#include "../../kernel/watchdog.h"
#include "core-db-environment.h"
#include "json-dump.h"
#include "log-capture.h"
#include "netobj-test-object.h"

#include <ovcore-events-builder.h>
#include <ovcore-events-log-counters.h>
#include <ovcore-events-templates.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-script-env-server.h>

#include <ovcp.h>
#include <ovdb.h>
#include <ovrcc.h>
#include <ovsl-compiler.h>
#include <ovsl-program.h>
#include <ovsl-vm.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The fixture registers an object under this ID before each test, and the watchdog test also uses
// the ID as the server's own node.
constexpr uint32_t SOURCE_ID = 4100;
constexpr uint32_t UNDEFINED_CODE = 99999;

// Takes what the builder queued on the global queue, in queue order.
std::vector<std::unique_ptr<Event>> TakeQueued()
{
   // The vector owns the events, so a caller that ignores the result, as SetUp and TearDown do,
   // deletes whatever was queued.
   std::vector<std::unique_ptr<Event>> events;
   // An empty queue yields null at once, which ends the loop; the function takes what is there and
   // does not wait for more.
   for (Event *event = g_eventQueue.get(); event != nullptr; event = g_eventQueue.get())
      events.emplace_back(event);
   return events;
}

// The object index and the event queue are globals shared by all tests in the process, so the
// fixture empties them around each test. Without that, the checks on queue size and on queued[0]
// would see another test's events.
class EventBuilderTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      g_idxObjectById.put(SOURCE_ID, std::make_shared<TestObject>(SOURCE_ID, L"source"));
      TakeQueued();
   }
   void TearDown() override
   {
      TakeQueued();
      // Clearing the whole index also drops objects that a test added itself, such as 4101 or a
      // 4102 left behind when an ASSERT ended the zone test early.
      g_idxObjectById.clear();
   }
};
} // namespace

// Source 0 and source 4999 find no object. The third case has a valid source, so only the template
// lookup can refuse it.
TEST_F(EventBuilderTest, AMissingSourceOrTemplateIsRefusedWithoutUsingAnId)
{
   struct
   {
      uint32_t sourceId;
      uint32_t code;
      // The full text is matched, including code 28, the number of SYS_NODE_DOWN, and origin 0,
      // which a builder has when origin() was not called.
      const wchar_t *logLine;
   } cases[] = {
       {0, SYS_NODE_DOWN, L"EventBuilder::post: invalid event source object ID 0 for event with code 28 and origin 0"},
       {4999, SYS_NODE_DOWN, L"EventBuilder::post: invalid event source object ID 4999 for event with code 28 and origin 0"},
       {SOURCE_ID, UNDEFINED_CODE, L"EventBuilder::post: event with code 99999 not defined"},
   };
   for (const auto &c : cases)
   {
      // A new capture for each case keeps a line logged by one case from satisfying the check of
      // the next.
      LogCapture log(3);
      uint64_t lastId = GetLastEventId();
      // 77 is a marker that a refused post must leave alone; a post that wrote its output before
      // checking the source or the template would overwrite it.
      uint64_t eventId = 77;
      EXPECT_FALSE(EventBuilder(c.code, c.sourceId).param(L"a", L"b").eventIdOutput(&eventId).post()) << c.sourceId << " " << c.code;
      EXPECT_TRUE(log.contains(c.logLine)) << log.dump();
      EXPECT_EQ(GetLastEventId(), lastId);
      EXPECT_EQ(eventId, 77u);
      EXPECT_EQ(g_eventQueue.size(), 0u);
   }
}

// A builder made before its source's deletion began posts nothing after it.
TEST_F(EventBuilderTest, ASourceDeletedAfterTheBuilderWasMadeIsRefused)
{
   constexpr uint32_t DOOMED_ID = 4101;
   auto doomed = std::make_shared<TestObject>(DOOMED_ID, L"doomed");
   g_idxObjectById.put(DOOMED_ID, doomed);
   // The builder has to be made while the source is still whole and the deletion has to come
   // before post(), otherwise the test would only repeat the case of an unknown source.
   EventBuilder builder(SYS_NODE_DOWN, DOOMED_ID);
   // The local shared pointer keeps the object in memory, so the refusal must come from the
   // deletion having begun and not from the object being gone.
   doomed->deleteObject();
   uint64_t lastId = GetLastEventId();
   EXPECT_FALSE(builder.post());
   EXPECT_EQ(GetLastEventId(), lastId);
   EXPECT_EQ(g_eventQueue.size(), 0u);
}

// The zone comes from the source found at posting, so a source made after
// the builder gives its zone too; only zoned classes give one.
TEST_F(EventBuilderTest, TheZoneIsTheSourcesAtPosting)
{
   // Every instance answers 7 whatever its class, so the zone 0 expected for OBJECT_GENERIC shows
   // that posting looks at the class before it uses the object's zone.
   struct ZonedObject : TestObject
   {
      ZonedObject(uint32_t id, int objectClass) : TestObject(id, L"zoned", objectClass) {}
      int32_t getZoneUIN() const override { return 7; }
   };
   constexpr uint32_t ZONED_ID = 4102;
   struct
   {
      int objectClass;
      // When true, the source enters the index only after the builder's constructor has run, so a
      // zone looked up in the constructor could not be 7.
      bool madeAfterTheBuilder;
      int32_t zone;
   } cases[] = {{OBJECT_NODE, false, 7}, {OBJECT_NODE, true, 7}, {OBJECT_SUBNET, true, 7}, {OBJECT_GENERIC, false, 0}};
   for (const auto &c : cases)
   {
      auto source = std::make_shared<ZonedObject>(ZONED_ID, c.objectClass);
      if (!c.madeAfterTheBuilder)
         g_idxObjectById.put(ZONED_ID, source);
      EventBuilder builder(SYS_NODE_DOWN, ZONED_ID);
      if (c.madeAfterTheBuilder)
         g_idxObjectById.put(ZONED_ID, source);
      ASSERT_TRUE(builder.post());
      std::vector<std::unique_ptr<Event>> queued = TakeQueued();
      ASSERT_EQ(queued.size(), 1u);
      EXPECT_EQ(queued[0]->getZoneUIN(), c.zone) << c.objectClass << " " << c.madeAfterTheBuilder;
      // The next case must start with no object under this ID; otherwise a builder made before its
      // source would find the one from the previous case.
      g_idxObjectById.remove(ZONED_ID);
   }
}

TEST_F(EventBuilderTest, PostingFillsTheTemplateIdAndTimestamps)
{
   struct
   {
      int64_t originTimestamp;
      // A nonzero origin time such as 1600000000 is kept as given, while 0 counts as not set and
      // is replaced by the event's own timestamp.
      bool kept;
   } cases[] = {{1600000000, true}, {0, false}};
   for (const auto &c : cases)
   {
      uint64_t eventId = 0;
      ASSERT_TRUE(EventBuilder(SYS_NODE_DOWN, SOURCE_ID)
                      .originTimestamp(c.originTimestamp)
                      .origin(EventOrigin::SNMP)
                      .dci(12)
                      .tags(L"one,two")
                      .eventIdOutput(&eventId)
                      .post());
      std::vector<std::unique_ptr<Event>> queued = TakeQueued();
      ASSERT_EQ(queued.size(), 1u);
      const Event &event = *queued[0];
      json_t *json = event.toJson();
      // The ID is checked in three places that must agree: the caller's output variable, the JSON
      // form of the event, and the global counter after posting.
      EXPECT_EQ(static_cast<uint64_t>(json_integer_value(json_object_get(json, "id"))), eventId);
      json_decref(json);
      EXPECT_EQ(event.getId(), GetLastEventId());
      EXPECT_STREQ(event.getName(), L"SYS_NODE_DOWN");
      // The builder chain sets no severity, so 3 can only come from the template.
      EXPECT_EQ(event.getSeverity(), 3);
      EXPECT_EQ(event.getOrigin(), EventOrigin::SNMP);
      EXPECT_EQ(event.getDciId(), 12u);
      EXPECT_EQ(event.getTagsAsList(), String(L"one,two"));
      EXPECT_GT(event.getTimestamp(), 0);
      EXPECT_EQ(event.getOriginTimestamp(), c.kept ? c.originTimestamp : event.getTimestamp());
   }
}

// The builder writes the common formats itself; every form must read as
// swprintf writes it.
TEST_F(EventBuilderTest, NumbersReadAsTheirFormatWritesThem)
{
   // The value is passed on in its own type because swprintf reads as many bytes as the format
   // names. The longest decimal texts here, UINT64_MAX and INT64_MIN with its sign, take 20
   // characters, well within 64.
   auto expected = [](const wchar_t *format, auto value)
   {
      wchar_t text[64];
      swprintf(text, 64, format, value);
      return std::wstring(text);
   };
   EventBuilder builder(SYS_NODE_DOWN, SOURCE_ID);
   // Expected texts are appended in the same order as the parameters, since the final loop pairs
   // them by index alone. A param() call added without its text shifts every later pair.
   std::vector<std::wstring> texts;
   // The values cover zero, a single digit, the largest number, and 0xABCDEF, whose hexadecimal
   // digits are all letters and so show that %x gives lower case.
   for (uint32_t value : {0u, 7u, 0xABCDEFu, UINT32_MAX})
   {
      builder.param(L"u", value).param(L"id", value, EventBuilder::OBJECT_ID_FORMAT).param(L"x", value, L"%x");
      texts.insert(texts.end(), {expected(L"%u", value), expected(EventBuilder::OBJECT_ID_FORMAT, value), expected(L"%x", value)});
   }
   // INT32_MIN has no positive counterpart in 32 bits, so code that negates first and then writes
   // digits would fail here; INT64_MIN below tests the same for 64 bits.
   for (int32_t value : {0, -1, INT32_MIN, INT32_MAX})
   {
      builder.param(L"d", value).param(L"id", value, EventBuilder::OBJECT_ID_FORMAT);
      texts.insert(texts.end(), {expected(L"%d", value), expected(EventBuilder::OBJECT_ID_FORMAT, value)});
   }
   for (uint64_t value : {uint64_t{0}, UINT64_MAX})
   {
      builder.param(L"llu", value).param(L"llx", value, L"%llX");
      texts.insert(texts.end(), {expected(L"%llu", value), expected(L"%llX", value)});
   }
   for (int64_t value : {int64_t{-42}, INT64_MIN, INT64_MAX})
   {
      builder.param(L"lld", value);
      texts.push_back(expected(L"%lld", value));
   }
   ASSERT_TRUE(builder.post());
   std::vector<std::unique_ptr<Event>> queued = TakeQueued();
   ASSERT_EQ(queued.size(), 1u);
   const EventParameters &parameters = queued[0]->getParameters();
   // The loops add 12, 8, 4 and 3 parameters, 27 in all. Names such as "u" repeat, so the count
   // also shows that equal names are not merged. It is asserted because the loop below indexes
   // texts by it.
   ASSERT_EQ(parameters.size(), static_cast<int>(texts.size()));
   for (int i = 0; i < parameters.size(); i++)
      EXPECT_EQ(parameters.getValue(i), texts[i]) << Narrow(parameters.getName(i)) << " " << i;
}

TEST_F(EventBuilderTest, MessageParametersAreNamedFromTheirFieldOrByPosition)
{
   // Both messages carry the count in field 100 and the values from field 200 on. Only one has
   // names from field 300 on; the other must get names by position, counted from 1.
   OVCPMessage named, unnamed;
   for (OVCPMessage *msg : {&named, &unnamed})
   {
      msg->setField(100, static_cast<int32_t>(3));
      msg->setField(200, L"red");
      msg->setField(201, L"green");
      msg->setField(202, L"blue");
   }
   named.setField(300, L"first");
   named.setField(301, L"second");
   named.setField(302, L"third");

   struct
   {
      const OVCPMessage *msg;
      std::vector<std::wstring> names;
   } cases[] = {{&named, {L"first", L"second", L"third"}}, {&unnamed, {L"parameter1", L"parameter2", L"parameter3"}}};
   for (const auto &c : cases)
   {
      // The arguments after the message are the first value field, the first name field and the
      // count field, in that order.
      ASSERT_TRUE(EventBuilder(SYS_NODE_DOWN, SOURCE_ID).params(*c.msg, 200, 300, 100).post());
      std::vector<std::unique_ptr<Event>> queued = TakeQueued();
      ASSERT_EQ(queued.size(), 1u);
      std::vector<std::wstring> names, values;
      for (int i = 0; i < queued[0]->getParameters().size(); i++)
      {
         names.emplace_back(queued[0]->getParameters().getName(i));
         values.emplace_back(queued[0]->getParameters().getValue(i));
      }
      EXPECT_EQ(names, c.names);
      EXPECT_EQ(values, (std::vector<std::wstring>{L"red", L"green", L"blue"}));
   }

   OVCPMessage inflated;
   // The message holds just two fields, this count and one value, so no more than two parameters
   // may result. Trusting the count would mean a loop of two billion steps.
   inflated.setField(100, static_cast<int32_t>(2000000000));
   inflated.setField(200, L"only");
   ASSERT_TRUE(EventBuilder(SYS_NODE_DOWN, SOURCE_ID).params(inflated, 200, 300, 100).post());
   std::vector<std::unique_ptr<Event>> queued = TakeQueued();
   ASSERT_EQ(queued.size(), 1u);
   EXPECT_LE(queued[0]->getParameters().size(), 2) << "a count the message cannot carry is cut to its fields";
   EXPECT_STREQ(queued[0]->getParameters().getValue(0), L"only");
}

// The script sees the event it runs for; a failing one is logged and the
// event goes on regardless.
TEST_F(EventBuilderTest, ABuilderScriptRunsOnTheEventAndItsFailureDoesNotStopIt)
{
   // The first script calls an undefined function only if $event->code is not 28, so a run without
   // an error proves that it saw the right event. The second always makes that call, which fails
   // at run time and not in compilation.
   struct
   {
      const wchar_t *source;
      bool fails;
   } cases[] = {{L"if ($event->code != 28) NoSuchFunction(); return $event->sourceId;", false},
                {L"return NoSuchFunction($event->code);", true}};
   for (const auto &c : cases)
   {
      OVSL_ServerEnv env;
      OVSL_CompilationDiagnostic diagnostic;
      std::unique_ptr<OVSL_Program> program(OVSLCompile(c.source, &env, &diagnostic));
      ASSERT_NE(program, nullptr) << diagnostic.errorText.cstr();
      OVSL_VM vm(new OVSL_ServerEnv());
      ASSERT_TRUE(vm.load(program.get()));
      // Capturing starts after compiling and loading, so only lines written while posting are
      // examined.
      LogCapture log(6);
      ASSERT_TRUE(EventBuilder(SYS_NODE_DOWN, SOURCE_ID).vm(&vm).post());
      EXPECT_EQ(log.contains(L"EventBuilder::post: Script execution error ("), c.fails) << log.dump();
      EXPECT_EQ(TakeQueued().size(), 1u);
   }
}

TEST_F(EventBuilderTest, HeldEventsAreResentInTheirOrder)
{
   ObjectQueue<Event> held(4096, Ownership::True);
   // Resending an empty queue must return without waiting and post nothing.
   ResendEvents(&held);
   EXPECT_EQ(g_eventQueue.size(), 0u);

   std::vector<uint64_t> ids(3);
   // IDs are given out when the event is posted to the held queue, not when it is resent, so those
   // recorded here must come back unchanged.
   for (uint64_t &id : ids)
      ASSERT_TRUE(EventBuilder(SYS_NODE_UP, SOURCE_ID).eventIdOutput(&id).post(&held));
   EXPECT_EQ(g_eventQueue.size(), 0u);
   ResendEvents(&held);
   // The local queue must be left empty, or a second resend would post the same events again.
   EXPECT_EQ(held.size(), 0u);
   std::vector<uint64_t> resent;
   for (const std::unique_ptr<Event> &event : TakeQueued())
      resent.push_back(event->getId());
   EXPECT_EQ(resent, ids);
}

TEST_F(EventBuilderTest, TheCallbackGoesWithTheEvent)
{
   std::vector<int> severities;
   // A null queue selects the global one. The callback captures the vector by reference, so the
   // vector must outlive the event.
   ASSERT_TRUE(EventBuilder(SYS_NODE_DOWN, SOURCE_ID).post(nullptr, [&](Event *event) { severities.push_back(event->getSeverity()); }));
   std::vector<std::unique_ptr<Event>> queued = TakeQueued();
   ASSERT_EQ(queued.size(), 1u);
   queued[0]->runCallback();
   // Exactly one entry shows that post() only stored the callback and that runCallback() ran it.
   EXPECT_EQ(severities, std::vector<int>{3});
}

// Each posting thread keeps the templates it found; a change, a deletion
// and a new template under a deleted one's code are seen by its next post.
TEST_F(EventBuilderTest, APostAfterATemplateChangeTakesTheChangedTemplate)
{
   // Gives message and severity as one text, for example "first/1", or "(refused)" when posting
   // fails. The message has to be expanded before it is read.
   auto postedMessage = [](uint32_t code)
   {
      if (!EventBuilder(code, SOURCE_ID).post())
         return std::wstring(L"(refused)");
      std::vector<std::unique_ptr<Event>> queued = TakeQueued();
      queued.at(0)->expandMessageText();
      return std::wstring(queued[0]->getMessage().cstr()) + L"/" + std::to_wstring(queued[0]->getSeverity());
   };
   // The definition names no code, so the code is read from the created template's JSON. EXPECT is
   // used because ASSERT cannot return from a lambda that yields a value.
   auto create = [](const char *message)
   {
      json_t *definition = json_pack("{s:s,s:i,s:s}", "name", "APP_POSTING", "severity", 1, "message", message);
      json_t *created = nullptr;
      EXPECT_EQ(CreateEventTemplateFromJson(definition, &created), RCC_SUCCESS);
      json_decref(definition);
      uint32_t code = static_cast<uint32_t>(json_integer_value(json_object_get(created, "code")));
      json_decref(created);
      return code;
   };

   // All posts run on this one thread, so each step after the first meets a template the thread
   // may already hold: first/1, then second/2, then a refusal, then third/1.
   uint32_t code = create("first");
   EXPECT_EQ(postedMessage(code), L"first/1");
   json_t *change = json_pack("{s:s,s:i}", "message", "second", "severity", 2);
   json_t *oldValue = nullptr, *newValue = nullptr;
   ASSERT_EQ(ModifyEventTemplateFromJson(code, change, &oldValue, &newValue), RCC_SUCCESS);
   json_decref(change);
   json_decref(oldValue);
   json_decref(newValue);
   EXPECT_EQ(postedMessage(code), L"second/2");
   ASSERT_EQ(DeleteEventTemplate(code), RCC_SUCCESS);
   EXPECT_EQ(postedMessage(code), L"(refused)");
   uint32_t again = create("third");
   EXPECT_EQ(postedMessage(again), L"third/1");
   ASSERT_EQ(DeleteEventTemplate(again), RCC_SUCCESS);
}

// The watchdog lies below the event layer: once the folders are connected
// as at start-up, its reports are posted as the server's thread events.
TEST_F(EventBuilderTest, WatchdogReportsArePostedAsThreadEventsOfTheServer)
{
   g_dwMgmtNode = SOURCE_ID;
   ReportWatchdogState(WATCHDOG_THREAD_NOT_RESPONDING, L"Item Poller");
   ReportWatchdogState(WATCHDOG_THREAD_RUNNING, L"Item Poller");
   // Reset before the assertions, so that a failing ASSERT cannot leave the global set for later
   // tests.
   g_dwMgmtNode = 0;

   std::vector<std::unique_ptr<Event>> events = TakeQueued();
   ASSERT_EQ(events.size(), 2u);
   const uint32_t codes[] = {SYS_THREAD_HANG, SYS_THREAD_RUNNING};
   for (size_t i = 0; i < events.size(); i++)
   {
      const EventParameters &parameters = events[i]->getParameters();
      int threadName = parameters.indexOfNameIgnoreCase(L"threadName");
      EXPECT_EQ(events[i]->getCode(), codes[i]);
      EXPECT_EQ(events[i]->getSourceId(), SOURCE_ID);
      // A negative index means that the parameter is absent, so this must stop the test before the
      // value is read.
      ASSERT_GE(threadName, 0);
      EXPECT_EQ(std::wstring(parameters.getValue(threadName)), L"Item Poller");
   }
}

// The stored log runs ahead of the saved counter after a crash.
TEST(EventIdCounter, ARestartContinuesAfterTheLargestLoggedEvent)
{
   // This test has no fixture, so it adds its source and empties the queue and the index itself.
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   ExecuteSQL(L"INSERT INTO event_log (event_id,event_code,event_timestamp,origin,origin_timestamp,event_source,zone_uin,dci_id,"
              L"event_severity,root_event_id) VALUES (5000,29,1700000000,0,1700000000,1,0,0,0,0)");
   ASSERT_TRUE(ConfigWriteInt64(L"LastEventId", 4000, true));
   g_idxObjectById.put(SOURCE_ID, std::make_shared<TestObject>(SOURCE_ID, L"source"));

   // The logged ID 5000 and the saved counter 4000 must both be in place before this call. The
   // larger one wins, so the next event gets 5000 + 1 = 5001.
   InitLastEventId(hdb);
   DBConnectionPoolReleaseConnection(hdb);
   uint64_t eventId = 0;
   // EXPECT rather than ASSERT lets the cleanup below run even if posting fails.
   EXPECT_TRUE(EventBuilder(SYS_NODE_UP, SOURCE_ID).eventIdOutput(&eventId).post());
   EXPECT_EQ(eventId, 5001u);
   TakeQueued();
   g_idxObjectById.clear();
}
