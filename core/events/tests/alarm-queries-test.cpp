// Reading alarms: the list a client gets under its rights, copies by object
// and below it, one alarm in memory or from its stored row, its events, the
// counts, and the script functions that find alarms.
#include "alarm-test-support.h"

#include <ovcore-objects-access-rights.h>
#include <ovcore-events-alarm-categories.h>
#include <ovcore-script-objects-vm.h>
#include <ovcore-kernel-generic-client-session.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovrcc.h>
#include <ovsl-compiler.h>
#include <ovsl-errors.h>
#include <ovsl-vm.h>

namespace
{
// The user whose rights are put to the test: ReaderSession reports this ID, and the first test
// enters it in a category's access list and on node A.
constexpr uint32_t READER = 21;

// No right is granted to user 0 in these tests, yet it reads the stored alarm and the events, so
// it serves where rights are not the point.
class SystemSession : public GenericClientSession
{
 public:
   uint32_t getUserId() const override { return 0; }
};

class ReaderSession : public GenericClientSession
{
 public:
   uint32_t getUserId() const override { return READER; }
};

class AlarmQueries : public AlarmTest
{
 protected:
   // The script's result as text, or "error <code>".
   std::wstring runScript(const wchar_t *source)
   {
      OVSL_CompilationDiagnostic diagnostic;
      std::unique_ptr<OVSL_Program> program(OVSLCompile(source, nullptr, &diagnostic));
      // ASSERT macros need a function that returns void, so a failed compilation is reported with
      // EXPECT, and the early return below keeps a null program from reaching the VM.
      EXPECT_NE(program, nullptr) << Narrow(diagnostic.errorText.cstr());
      if (program == nullptr)
         return L"";
      ScriptVMHandle handle = CreateServerScriptVM(program.get(), m_nodeA, nullptr);
      // The VM is declared after the program, so on every return path it is destroyed before the
      // program it was created from.
      std::unique_ptr<OVSL_VM> vm(handle.vm);
      // A script that stops with an error yields its code as text, so one string comparison covers
      // both a result and a failure.
      if (!vm->run())
         return L"error " + std::to_wstring(vm->getErrorCode());
      return vm->getResult()->getValueAsCString();
   }
};

TEST_F(AlarmQueries, AClientGetsTheAlarmsItMayReadThenTheEndOfTheList)
{
   OVCPMessage request;
   // Category ID 0 asks for a new category; the ID it gets comes back through the second argument
   // and is used for the alarms below.
   request.setField(VID_CATEGORY_ID, static_cast<uint32_t>(0));
   request.setField(VID_NAME, L"operators");
   uint32_t readers[] = {READER};
   request.setFieldFromInt32Array(VID_ALARM_CATEGORY_ACL, 1, readers);
   uint32_t category = 0;
   ASSERT_EQ(ModifyAlarmCategory(request, &category), static_cast<uint32_t>(RCC_SUCCESS));
   m_nodeA->setUserAccess(READER, ACCESS_READ_ALARMS);
   // Only this alarm passes both checks. The one on node B has the category but a source READER
   // has no right on, and the uncategorised one has the right source but no category that lists
   // READER.
   uint32_t readable = raise(NODE_A, L"a", 2, {category});
   raise(NODE_B, L"b", 2, {category});
   raise(NODE_A, L"uncategorised", 2);

   AlarmWatchingSession reader(READER);
   SendAlarmsToClient(7, reader.getUserId(), [&reader](const OVCPMessage &msg) { reader.sendMessage(msg); });
   // One message for the readable alarm and one with alarm ID 0 that ends the list; both carry the
   // request ID 7 passed above.
   ASSERT_EQ(reader.messages.size(), 2u);
   for (const std::unique_ptr<OVCPMessage> &msg : reader.messages)
   {
      EXPECT_EQ(msg->getCode(), CMD_ALARM_DATA);
      EXPECT_EQ(msg->getId(), 7u);
   }
   EXPECT_EQ(reader.messages.front()->getFieldAsUInt32(VID_ALARM_ID), readable);
   EXPECT_EQ(reader.messages.back()->getFieldAsUInt32(VID_ALARM_ID), 0u);
   EXPECT_EQ(DeleteAlarmCategory(category), static_cast<uint32_t>(RCC_SUCCESS));
}

TEST_F(AlarmQueries, CopiesByObjectReachBelowAContainerButNotAbove)
{
   uint32_t onA = raise(NODE_A, L"a", 2);
   raise(NODE_B, L"b", 2);
   uint32_t onContainer = raise(CONTAINER_ID, L"c", 2);
   // The IDs are compared as vectors, so the order counts as well: the alarm on node A was raised
   // before the one on the container.
   auto ids = [](const std::vector<std::unique_ptr<Alarm>> &alarms)
   {
      std::vector<uint32_t> result;
      for (const std::unique_ptr<Alarm> &alarm : alarms)
         result.push_back(alarm->getAlarmId());
      return result;
   };
   // With true the objects below the container are included, which adds node A's alarm; with false
   // only the container's own is left. Node B's alarm belongs to neither result.
   EXPECT_EQ(ids(GetAlarms(CONTAINER_ID, true)), (std::vector<uint32_t>{onA, onContainer}));
   EXPECT_EQ(ids(GetAlarms(CONTAINER_ID, false)), (std::vector<uint32_t>{onContainer}));
   EXPECT_EQ(ids(GetAlarms(NODE_A, true)), (std::vector<uint32_t>{onA}));

   OVCPMessage stats;
   GetAlarmStats(&stats);
   EXPECT_EQ(stats.getFieldAsUInt32(VID_NUM_ALARMS), 3u);
   // The array is indexed by severity, 0 to 4. All three alarms were raised with severity 2, so
   // the whole count sits in element 2.
   uint32_t bySeverity[5] = {};
   stats.getFieldAsInt32Array(VID_ALARMS_BY_SEVERITY, 5, bySeverity);
   EXPECT_EQ(bySeverity[2], 3u);
   EXPECT_EQ(GetAlarmCount(), 3u);
   EXPECT_GT(GetAlarmMemoryUsage(), 3 * sizeof(Alarm));
   EXPECT_EQ(GetAlarmSourceObject(onA), m_nodeA);
}

TEST_F(AlarmQueries, ATerminatedAlarmIsReadFromItsStoredRow)
{
   // The row goes straight into the table and no alarm is raised, so the calls below can find
   // 880001 only in the database. State 3 is the terminated state, and 7101 is node A.
   ExecuteSQL(L"INSERT INTO alarms (alarm_id,parent_alarm_id,creation_time,last_change_time,last_state_change_time,source_object_id,"
              L"zone_uin,source_event_code,source_event_id,message,original_severity,current_severity,alarm_key,alarm_state,ack_by,"
              L"resolved_by,term_by,hd_state,hd_ref,repeat_count,timeout,timeout_event,ack_timeout,dci_id,alarm_category_ids,rule_guid,"
              L"rule_description,event_tags,rca_script_name,impact) VALUES (880001,0,1700000000,1700000500,1700000500,7101,0,100420,"
              L"55,'stored text',2,3,'stored/key',3,-1,0,0,0,'',4,0,0,0,0,'',"
              L"'','stored rule','',NULL,NULL)");
   SystemSession system;
   OVCPMessage msg;
   ASSERT_EQ(GetAlarm(880001, &msg, &system), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(msg.getFieldAsInt16(VID_STATE), ALARM_STATE_TERMINATED);
   EXPECT_EQ(msg.getFieldAsUInt32(VID_REPEAT_COUNT), 4u);
   // The stored ack_by of -1 comes back as the "no user" value, which keeps it apart from user 0,
   // a real user ID.
   EXPECT_EQ(msg.getFieldAsUInt32(VID_ACK_BY_USER), ALARM_NO_USER);
   // A NULL impact leaves the field out of the message altogether. These checks must come before
   // msg is passed to GetAlarm again.
   EXPECT_FALSE(msg.isFieldExist(VID_IMPACT));
   EXPECT_FALSE(msg.isFieldExist(VID_TAGS));

   ReaderSession reader;
   // The two refusals differ: 880001 exists but READER may not read it, while 880002 has no row at
   // all.
   EXPECT_EQ(GetAlarm(880001, &msg, &reader), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   EXPECT_EQ(GetAlarm(880002, &msg, &system), static_cast<uint32_t>(RCC_INVALID_ALARM_ID));
   EXPECT_EQ(GetAlarmSourceObject(880001, false, true), m_nodeA);
}

TEST_F(AlarmQueries, TheEventsOfAnAlarmComeNewestFirst)
{
   std::unique_ptr<Event> first = makeEvent(NODE_A);
   uint32_t alarmId = raise(first.get(), L"events", 2);
   s_now += 10;
   std::unique_ptr<Event> second = makeEvent(NODE_A);
   // The same key makes this a repeat of the first alarm, not a new one, so both events end up
   // under alarmId and the return value isn't needed.
   raise(second.get(), L"events", 3);
   // The event rows are written through a queue. Without the flush the UPDATE below could run
   // before the second event's row exists and change nothing.
   FlushQueuedSQL();
   // Moving the second event's row 10 ahead rules out equal timestamps, which would leave "newest
   // first" undecided.
   ExecuteSQL((L"UPDATE alarm_events SET event_timestamp=event_timestamp+10 WHERE event_id=" + std::to_wstring(second->getId())).c_str());

   SystemSession system;
   OVCPMessage msg;
   ASSERT_EQ(GetAlarmEvents(alarmId, &msg, &system), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(msg.getFieldAsUInt32(VID_NUM_ELEMENTS), 2u);
   EXPECT_EQ(msg.getFieldAsUInt64(VID_LIST_BASE), second->getId());
   // Each event takes a block of ten field IDs, so the second element's event ID is found at the
   // base plus 10.
   EXPECT_EQ(msg.getFieldAsUInt64(VID_LIST_BASE + 10), first->getId());

   json_t *events = GetAlarmEventsAsJson(alarmId);
   ASSERT_NE(events, nullptr);
   EXPECT_EQ(json_array_size(events), 2u);
   EXPECT_STREQ(json_string_value(json_object_get(json_array_get(events, 0), "sourceName")), "node-a");
   // Only the array is released: json_array_get and json_object_get return borrowed references
   // that live as long as it does.
   json_decref(events);
}

TEST_F(AlarmQueries, ScriptsFindAlarmsByIdKeyAndPattern)
{
   uint32_t alarmId = raise(NODE_A, L"script/key", 2);
   raise(NODE_A, L"other", 2);
   std::wstring id = std::to_wstring(alarmId);
   // Lookups that find nothing return null, and so does a pattern that doesn't compile, such as
   // "(". An argument of the wrong type stops the script with an error instead. The sources are
   // built at run time because they contain the alarm's ID.
   struct Case
   {
      std::wstring source;
      std::wstring expected;
   } cases[] = {
       {L"return FindAlarmById(" + id + L")->key;", L"script/key"},
       {L"return FindAlarmByKey(\"script/key\")->id;", id},
       {L"return FindAlarmByKeyRegex(\"^scr.*y$\")->repeatCount;", L"1"},
       {L"return FindAlarmByKeyRegex(\"(\") == null;", L"true"},
       {L"return FindAlarmByKey(\"missing\") == null;", L"true"},
       {L"return FindAlarmById(\"x\");", L"error " + std::to_wstring(OVSL_ERR_NOT_INTEGER)},
       {L"return FindAlarmByKey(null);", L"error " + std::to_wstring(OVSL_ERR_NOT_STRING)},
   };
   for (const Case &c : cases)
      EXPECT_EQ(runScript(c.source.c_str()), c.expected) << Narrow(c.source.c_str());
}
} // namespace
