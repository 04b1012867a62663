// Events: the JSON forms earlier servers wrote read as one table, the
// stored text against the dump of the document, the parameter setters, and events stored in event_log read back by ID on a
// database made by the creation script.
#include "core-db-environment.h"
#include "json-dump.h"

#include <ovcore-events-event.h>

#include <ovdb.h>
#include <ovsrvflags.h>
#include <ovunicode.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace
{
// The event does not depend on the JSON after creation, as that is released before the event is
// used. The result is null where createFromJson refuses the document.
std::unique_ptr<Event> FromText(const std::string &text)
{
   json_t *json = json_loads(text.c_str(), 0, nullptr);
   EXPECT_NE(json, nullptr) << text;
   std::unique_ptr<Event> event(Event::createFromJson(json));
   json_decref(json);
   return event;
}

// An event as posting makes it, with an alarm touched and two parameters.
std::unique_ptr<Event> SampleEvent()
{
   // The quotes and the slash in the parameter values and the alarm key are there to be escaped or
   // left alone in the JSON text. The message still contains %1; callers that want it filled in
   // call expandMessageText themselves.
   json_t *definition = json_pack("{s:s,s:i,s:s,s:s}", "name", "APP_SAMPLE", "severity", 3, "message", "Disk %1 full", "tags", "disk,app");
   EventTemplate t(100042, definition);
   json_decref(definition);
   auto event = std::make_unique<Event>();
   event->initFromTemplate(t, 7001);
   event->setOrigin(EventOrigin::SYSLOG);
   event->setOriginTimestamp(1700000000);
   event->setDciId(12);
   event->addParameter(L"disk", L"/var");
   event->addParameter(L"free", L"0 \"bytes\"");
   event->setLastAlarm(L"DISK_/var", L"Disk /var full", 55);
   return event;
}

// Both fragments end with a comma, so another member must follow them. They are split where the
// origin members belong, which lets a case put those in between or leave them out.
const char *const COMMON = R"("id": 9, "rootId": 3, "code": 28, "name": "SYS_NODE_DOWN", "timestamp": 1600000100, )";
const char *const AFTER_ORIGIN = R"("source": 1013, "zone": 4, "dci": 0, "severity": 4, "message": "Node down", )";

std::string DumpedCompact(const Event &event)
{
   json_t *json = event.toJson();
   char *text = json_dumps(json, JSON_COMPACT);
   std::string result = text;
   // json_dumps allocates the text, so it is copied into the string before being freed.
   free(text);
   json_decref(json);
   return result;
}

// The event log stores toJsonText; events stored before it came were
// dumps of toJson, and both must be the same text.
TEST(EventJson, TheTextIsTheCompactDumpOfTheDocument)
{
   std::unique_ptr<Event> plain = std::make_unique<Event>();
   std::unique_ptr<Event> sample = SampleEvent();
   std::unique_ptr<Event> awkward = SampleEvent();
   // The awkward event takes numbers at the limits of their types, quotes and backslashes, control
   // characters and characters beyond ASCII, since text written by hand can differ from the
   // library's dump in just these places.
   awkward->setRootId(UINT64_MAX);
   awkward->setOriginTimestamp(-1);
   awkward->setDciId(UINT32_MAX);
   awkward->addTag(L"quote\"and\\back");
   awkward->addTag(L"\u00e9t\u00e9 \u20ac \U0001F600");
   awkward->addParameter(L"", L"");
   awkward->addParameter(L"ctl", L"\x01\x1f\x7f\t\n/");
   // A lone surrogate and a value past U+10FFFF, the last code point: neither is a valid
   // character, and both writers must treat them alike.
   awkward->addParameter(L"bad", L"\xD800\x110000");
   awkward->setLastAlarm(L"", L"line\r\nbreak", UINT32_MAX);
   // The flag is server-wide and is on only while this event is made. The check at the end still
   // finds the metadata member after the flag is cleared, so it depends on the state at creation.
   SetServerFlag(AF_EVENT_PROCESSING_METADATA);
   std::unique_ptr<Event> metadata = SampleEvent();
   ClearServerFlag(AF_EVENT_PROCESSING_METADATA);
   for (const Event *event : {plain.get(), sample.get(), awkward.get(), metadata.get()})
      EXPECT_EQ(event->toJsonText(), DumpedCompact(*event));
   EXPECT_NE(metadata->toJsonText().find(",\"processingMetadata\":[]}"), std::string::npos);
}

// Without origin members the origin reads as 0 and the origin timestamp falls back to the event's
// own, 1600000100. Missing alarm members read as empty or 0. Tags may come as "tags" or "tag" and
// may be null, but a document with neither is refused, as is one whose code is text.
TEST(EventJson, EveryWrittenFormReadsBack)
{
   struct
   {
      const char *what;
      std::string members;
      bool read;
      int64_t originTimestamp;
      int32_t origin;
      const wchar_t *alarmKey;
      uint32_t alarmId;
   } cases[] = {
       {"all members",
        std::string(R"("originTimestamp": 1600000000, "origin": 4, )") + AFTER_ORIGIN +
            R"("lastAlarmKey": "K", "lastAlarmMessage": "M", "lastAlarmId": 77, "tags": ["a"])",
        true, 1600000000, 4, L"K", 77},
       {"no lastAlarmId",
        std::string(R"("originTimestamp": 1600000000, "origin": 4, )") + AFTER_ORIGIN +
            R"("lastAlarmKey": "K", "lastAlarmMessage": "M", "tags": null)",
        true, 1600000000, 4, L"K", 0},
       {"no lastAlarmMessage",
        std::string(R"("originTimestamp": 1600000000, "origin": 4, )") + AFTER_ORIGIN + R"("lastAlarmKey": "K", "tag": "a")", true,
        1600000000, 4, L"K", 0},
       {"no lastAlarm members", std::string(R"("originTimestamp": 1600000000, "origin": 4, )") + AFTER_ORIGIN + R"("tags": [])", true,
        1600000000, 4, L"", 0},
       {"before origins", std::string(AFTER_ORIGIN) + R"("tag": null)", true, 1600000100, 0, L"", 0},
       {"no tag member", std::string(AFTER_ORIGIN) + R"("lastAlarmId": 1)", false, 0, 0, L"", 0},
       {"code as text", std::string(R"("originTimestamp": 1, "origin": 4, )") + AFTER_ORIGIN + R"("tags": [])", false, 0, 0, L"", 0},
   };
   for (const auto &c : cases)
   {
      std::string text = std::string("{") + COMMON + c.members + "}";
      // The 10 characters replaced are the member name with its quotes, the colon, the space and
      // the number 28.
      if (std::string(c.what) == "code as text")
         text.replace(text.find("\"code\": 28"), 10, "\"code\": \"28\"");
      std::unique_ptr<Event> event = FromText(text);
      // Asserts refusal as well as success; for a refused document there is nothing more to
      // compare.
      ASSERT_EQ(event != nullptr, c.read) << c.what;
      if (event == nullptr)
         continue;
      EXPECT_EQ(event->getId(), 9u) << c.what;
      EXPECT_EQ(event->getCode(), 28u) << c.what;
      EXPECT_STREQ(event->getName(), L"SYS_NODE_DOWN") << c.what;
      EXPECT_EQ(event->getTimestamp(), 1600000100) << c.what;
      EXPECT_EQ(event->getOriginTimestamp(), c.originTimestamp) << c.what;
      EXPECT_EQ(static_cast<int32_t>(event->getOrigin()), c.origin) << c.what;
      EXPECT_EQ(event->getZoneUIN(), 4) << c.what;
      EXPECT_STREQ(event->getMessage().cstr(), L"Node down") << c.what;
      EXPECT_STREQ(event->getLastAlarmKey().cstr(), c.alarmKey) << c.what;
      EXPECT_EQ(event->getLastAlarmId(), c.alarmId) << c.what;
   }
}

TEST(EventJson, TheJsonFormReadsBackAsTheSameEvent)
{
   std::unique_ptr<Event> event = SampleEvent();
   event->expandMessageText();
   const std::string written = Dump(event->toJson());
   std::unique_ptr<Event> read = FromText(written);
   ASSERT_NE(read, nullptr);
   // Comparing the two dumps covers each member that is written, without naming them one by one.
   EXPECT_EQ(Dump(read->toJson()), written);
   // The tags were given as "disk,app" and come back in alphabetical order.
   EXPECT_EQ(read->getTagsAsList(), String(L"app,disk"));

   Event unexpanded;
   unexpanded.addParameter(L"only", L"one");
   std::unique_ptr<Event> withoutTexts = FromText(Dump(unexpanded.toJson()));
   ASSERT_NE(withoutTexts, nullptr) << "an event without message or alarm is still read";
   // A message that was never set must read back as null, not as an empty text.
   EXPECT_TRUE(withoutTexts->getMessage().isNull());
   EXPECT_TRUE(withoutTexts->getTags().empty());
}

TEST(EventJson, ParametersKeepTheirPositions)
{
   // The second entry is not an object and the third has no value. Both still take up a position
   // as empty parameters, so "d" stays at index 3; dropping them would shift the parameters that
   // messages refer to by number.
   std::unique_ptr<Event> event =
       FromText(std::string("{") + COMMON + AFTER_ORIGIN +
                R"("tags": null, "parameters": [{"name": "a", "value": "1"}, 5, {"name": "c"}, {"name": "d", "value": "4"}]})");
   ASSERT_NE(event, nullptr);
   ASSERT_EQ(event->getParameters().size(), 4);
   EXPECT_STREQ(event->getParameters().getValue(1), L"");
   EXPECT_STREQ(event->getParameters().getName(2), L"");
   EXPECT_STREQ(event->getParameters().getValue(3), L"4");

   Event padded;
   padded.addParameter(L"first", L"1");
   // Setting index 3 when only index 0 exists fills 1 and 2 with empty parameters.
   padded.setParameter(3, L"fourth", L"4");
   ASSERT_EQ(padded.getParameters().size(), 4);
   EXPECT_STREQ(padded.getParameters().getName(2), L"");
   EXPECT_STREQ(padded.getParameters().getName(3), L"fourth");
   // A null name changes the value only and keeps the name already there.
   padded.setParameter(0, nullptr, L"one");
   EXPECT_STREQ(padded.getParameters().getName(0), L"first");
   EXPECT_STREQ(padded.getParameters().getValue(0), L"one");
   // A negative index and an empty name are ignored. "FIRST" finds "first" regardless of case and
   // replaces its value, while the name keeps its first spelling.
   padded.setParameter(-1, L"never", L"x");
   padded.setNamedParameter(L"FIRST", L"again");
   padded.setNamedParameter(L"", L"ignored");
   EXPECT_EQ(padded.getParameters().size(), 4);
   EXPECT_STREQ(padded.getParameters().getName(0), L"first");
   EXPECT_STREQ(padded.getParameters().getValue(0), L"again");
}

// Past the room an event starts with, in count and in text, and with values
// replaced while it grows: every pair stays where it was put, and a copy
// holds the same.
TEST(EventJson, ParametersGrowAndCopyWhole)
{
   Event event;
   for (int i = 0; i < 40; i++)
   {
      if (i == 32) // full: the pair given lies in the block that grows
         event.addParameter(event.getParameters().getName(8), event.getParameters().getValue(8));
      else
         event.addParameter(String::format(L"name%d", i).cstr(), std::wstring(100 + i, L'v').c_str());
   }
   // Each round stores a value one character longer than the last, from 200 to 249, while the
   // other pairs must stay intact.
   for (int round = 0; round < 50; round++)
      event.setNamedParameter(L"NAME7", std::wstring(200 + round, L'r').c_str());
   // A null value reads back as an empty text.
   event.setParameter(39, L"last", nullptr);
   Event copy(event);
   for (const Event *e : {&event, &copy})
   {
      ASSERT_EQ(e->getParameters().size(), 40);
      EXPECT_STREQ(e->getParameters().getName(7), L"name7");
      EXPECT_STREQ(e->getParameters().getValue(7), std::wstring(249, L'r').c_str());
      EXPECT_STREQ(e->getParameters().getValue(8), std::wstring(108, L'v').c_str());
      EXPECT_STREQ(e->getParameters().getName(32), L"name8");
      EXPECT_STREQ(e->getParameters().getValue(32), std::wstring(108, L'v').c_str());
      EXPECT_STREQ(e->getParameters().getName(39), L"last");
      EXPECT_STREQ(e->getParameters().getValue(39), L"");
      // The copy is held against the dump of the original, not against its own, so a difference
      // between the two events would be seen.
      EXPECT_EQ(e->toJsonText(), DumpedCompact(event));
   }
}

// Stores a row whose ID is independent of the one inside the raw data; the remaining columns are
// 0. Reading therefore has to take the event from the raw data.
void StoreRawData(uint64_t id, const std::string &rawData)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement =
       DBPrepare(hdb, L"INSERT INTO event_log (event_id,event_code,event_timestamp,origin,origin_timestamp,event_source,zone_uin,dci_id,"
                      L"event_severity,root_event_id,raw_data) VALUES (?,0,0,0,0,0,0,0,0,0,?)");
   ASSERT_NE(statement, nullptr);
   DBBind(statement, 1, DB_SQLTYPE_BIGINT, id);
   DBBind(statement, 2, DB_SQLTYPE_TEXT, WideStringFromUTF8String(rawData.c_str()), DB_BIND_DYNAMIC);
   EXPECT_TRUE(DBExecute(statement));
   DBFreeStatement(statement);
   DBConnectionPoolReleaseConnection(hdb);
}

TEST(EventLogRead, StoredEventsReadBackByTheirId)
{
   std::unique_ptr<Event> event = SampleEvent();
   event->expandMessageText();
   const std::string written = Dump(event->toJson());
   StoreRawData(event->getId(), written);
   // Cuts off the first and last characters, the outer braces. The text still carries the sample's
   // own ID, so the event loaded for row 7002 reports that ID and not 7002.
   StoreRawData(7002, written.substr(1, written.size() - 2));
   StoreRawData(7003, "{\"id\": 7003}");
   ExecuteSQL(L"INSERT INTO event_log (event_id,event_code,event_timestamp,origin,origin_timestamp,event_source,zone_uin,dci_id,"
              L"event_severity,root_event_id) VALUES (7004,0,0,0,0,0,0,0,0,0)");

   std::unique_ptr<Event> read(LoadEventFromDatabase(event->getId()));
   ASSERT_NE(read, nullptr);
   EXPECT_EQ(Dump(read->toJson()), written);
   std::unique_ptr<Event> unbraced(LoadEventFromDatabase(7002));
   ASSERT_NE(unbraced, nullptr) << "raw data stored without braces";
   EXPECT_EQ(unbraced->getId(), event->getId());
   // None of these gives an event: 0 and 9999 have no row, 7003 holds valid JSON that lacks the
   // other members, and 7004 has no raw data at all.
   for (uint64_t id : {UINT64_C(0), UINT64_C(7003), UINT64_C(7004), UINT64_C(9999)})
      EXPECT_EQ(LoadEventFromDatabase(id), nullptr) << id;
}
} // namespace
