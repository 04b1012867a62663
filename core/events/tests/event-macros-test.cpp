// The %-macros that read an event or an alarm: the event's own fields,
// parameters by number and by name, alarm texts, and the event an alarm
// refers to read back from the event log when only the alarm is given.
#include "core-db-environment.h"

#include <ovcore-events-alarms.h>
#include <ovcore-events-event.h>
#include <ovcore-events-templates.h>
#include <ovcore-objects-macros.h>

#include <ovdb.h>
#include <ovstrlist.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Expands macro texts against a fixed event and compares the results. MacroEvent builds that event
// from a template, AlarmFor builds an alarm that refers to it, and Expand calls ExpandText with
// the event, the alarm or neither. When only the alarm is given, the event comes from the row that
// StoreInEventLog wrote, so the row must be stored before the expansion.
constexpr uint32_t MACRO_EVENT_CODE = 100077;
constexpr uint32_t MACRO_EVENT_SOURCE = 4242;

// The message keeps its macros until the caller runs expandMessageText. The order of the
// parameters matters: disk is %1 and Value is %2.
std::unique_ptr<Event> MacroEvent(uint64_t id)
{
   json_t *definition =
       json_pack("{s:s,s:i,s:s,s:s}", "name", "APP_MACRO", "severity", 3, "message", "Disk %<disk> at %2 on %1", "tags", "disk,app");
   EventTemplate t(MACRO_EVENT_CODE, definition);
   json_decref(definition);
   auto event = std::make_unique<Event>();
   event->initFromTemplate(t, id);
   event->setSource(MACRO_EVENT_SOURCE);
   event->addParameter(L"disk", L"/var");
   event->addParameter(L"Value", L"97");
   event->setCustomMessage(L"custom");
   event->setLastAlarm(L"DISK_/var", L"Disk /var full", 55);
   return event;
}

std::unique_ptr<Alarm> AlarmFor(const Event &event)
{
   return std::make_unique<Alarm>(&event, 0, L"", uuid::generate(), L"rule", L"alarm text", L"alarm-key", L"", 4, 0, 0, 0,
                                  std::vector<uint32_t>());
}

std::wstring Expand(const wchar_t *text, const Event *event, const Alarm *alarm = nullptr, const StringList *args = nullptr)
{
   return ExpandText(text, nullptr, alarm, event, nullptr, nullptr, nullptr, nullptr, nullptr, args).cstr();
}

// The name, message and parameters are stored nowhere but in raw_data, so the macros can get them
// only from that JSON.
void StoreInEventLog(const Event &event)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement =
       DBPrepare(hdb, L"INSERT INTO event_log (event_id,event_code,event_timestamp,origin,origin_timestamp,event_source,zone_uin,dci_id,"
                      L"event_severity,root_event_id,raw_data) VALUES (?,?,0,0,0,?,0,0,0,0,?)");
   ASSERT_NE(statement, nullptr);
   DBBind(statement, 1, DB_SQLTYPE_BIGINT, event.getId());
   DBBind(statement, 2, DB_SQLTYPE_INTEGER, event.getCode());
   DBBind(statement, 3, DB_SQLTYPE_INTEGER, event.getSourceId());
   DBBind(statement, 4, DB_SQLTYPE_TEXT, WideStringFromUTF8String(event.toJsonText().c_str()), DB_BIND_DYNAMIC);
   EXPECT_TRUE(DBExecute(statement));
   DBFreeStatement(statement);
   DBConnectionPoolReleaseConnection(hdb);
}
} // namespace

TEST(EventMacros, TheEventsFieldsAndParameters)
{
   std::unique_ptr<Event> event = MacroEvent(8001);
   event->expandMessageText();
   wchar_t timestamp[TIMESTAMP_TEXT_SIZE];
   FormatTimestamp(static_cast<time_t>(event->getTimestamp()), timestamp);
   // The event has two parameters, so %3 is empty, and so is %0. A name is matched without regard
   // to case or to spaces around it, and the text after the colon is used when the parameter is
   // absent. The source 4242 is 0x1092 for %i. With no alarm given, %A and %K come from the last
   // alarm noted on the event.
   struct Case
   {
      const wchar_t *text;
      std::wstring expected;
   } cases[] = {
       {L"%c %N %s %S", L"100077 APP_MACRO 3 Major"},
       {L"%m", L"Disk /var at 97 on /var"},
       {L"[%M] [%E]", L"[custom] [app,disk]"},
       {L"%T", std::to_wstring(event->getTimestamp())},
       {L"%t", timestamp},
       {L"%1|%2|%3|%0", L"/var|97||"},
       {L"%<disk> %< value > %<missing:n/a> [%<missing>]", L"/var 97 n/a []"},
       {L"%<{u}value:n/a> %<{m, u}absent:none>", L"97 none"},
       {L"%A / %K", L"Disk /var full / DISK_/var"},
       {L"%i %I", L"0x00001092 4242"},
       {L"[%y%Y%d%D]", L"[]"},
   };
   for (const Case &c : cases)
      EXPECT_EQ(Expand(c.text, event.get()), c.expected) << c.text;

   StringList args;
   args.add(L"from-args");
   EXPECT_EQ(Expand(L"%1", event.get(), nullptr, &args), L"/var") << "the event's parameters come before the arguments";
   EXPECT_EQ(Expand(L"%1 [%m] %c", nullptr, nullptr, &args), L"from-args [] 0") << "without an event the arguments answer";
}

TEST(EventMacros, AnAlarmAloneReadsItsEventFromTheEventLog)
{
   std::unique_ptr<Event> event = MacroEvent(8002);
   event->expandMessageText();
   // Stored after the message is expanded, since the JSON keeps the text as it is at that moment.
   StoreInEventLog(*event);
   std::unique_ptr<Alarm> alarm = AlarmFor(*event);

   // %A and %K now come from the alarm and not from the last alarm noted on the event.
   EXPECT_EQ(Expand(L"%A|%K|%y|%N|%m|%2|%<disk>", nullptr, alarm.get()),
             L"alarm text|alarm-key|0|APP_MACRO|Disk /var at 97 on /var|97|/var");
   EXPECT_EQ(Expand(L"%Y", nullptr, alarm.get()), std::to_wstring(alarm->getAlarmId()));

   std::unique_ptr<Event> unlogged = MacroEvent(8003);
   std::unique_ptr<Alarm> orphan = AlarmFor(*unlogged);
   EXPECT_EQ(Expand(L"%K [%N] [%m] [%1] %c", nullptr, orphan.get()), L"alarm-key [] [] [] 0")
       << "an event missing from the log gives its macros nothing";
}
