// Acknowledgement, resolution, termination and deletion: one alarm through
// each operation from each state, a bulk resolution with refused IDs, and
// termination by key pattern.
#include "alarm-test-support.h"
#include "log-capture.h"
#include "recording-session.h"

#include <ovcore-objects-access-rights.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovrcc.h>
#include <ovsl-library.h>

#include <functional>

namespace
{
// Stands for an alarm that is no longer in the active list, so that StateOf can report states and
// absence in one int.
constexpr int GONE = -1;

// The helpers put an alarm into its starting state without a session, so none of that set-up shows
// up in the records a test counts.
class AlarmState : public AlarmTest
{
 protected:
   // An outstanding alarm needs no step, since that is how it is raised. A failed ASSERT leaves
   // only this helper; the calling test goes on.
   static void Prepare(uint32_t alarmId, int state)
   {
      if (state == ALARM_STATE_ACKNOWLEDGED)
         ASSERT_EQ(AckAlarmById(alarmId, nullptr, false, 0, false), static_cast<uint32_t>(RCC_SUCCESS));
      if (state == ALARM_STATE_RESOLVED)
         ASSERT_EQ(ResolveAlarmById(alarmId, nullptr, false, false), static_cast<uint32_t>(RCC_SUCCESS));
   }

   static void OpenHelpdeskIssue(uint32_t alarmId)
   {
      AlarmListLock lock;
      // The link is set on the alarm itself, under the list lock, so no help desk has to be
      // registered for these cases.
      g_alarmList.find(alarmId)->setHelpDeskLink(ALARM_HELPDESK_OPEN, L"HD-1");
   }

   static int StateOf(uint32_t alarmId)
   {
      // Active hands over a copy the caller owns, so the state can be read without holding the
      // list lock; it is null once the alarm has been terminated or deleted.
      std::unique_ptr<Alarm> alarm = Active(alarmId);
      return (alarm != nullptr) ? alarm->getState() : GONE;
   }
};

TEST_F(AlarmState, OneAlarmThroughEachOperation)
{
   RecordingSession session;
   struct Case
   {
      const char *name;
      int initialState;
      bool helpdeskIssueOpen;
      // Takes both the ID and the key, so operations by ID, by key and by help-desk reference fit
      // one table; each uses what it needs.
      std::function<uint32_t(uint32_t alarmId, const wchar_t *key)> operation;
      uint32_t expectedRcc;
      int expectedState;
      // An absolute time, not a duration: 600 s from START_TIME. It is 0 where no time-out is set,
      // and it isn't looked at for alarms that are gone.
      int64_t expectedAckTimeout;
   } cases[] = {
       {"sticky acknowledgement with a 600 s time-out", ALARM_STATE_OUTSTANDING, false,
        [&](uint32_t id, const wchar_t *) { return AckAlarmById(id, &session, true, 600, false); }, RCC_SUCCESS,
        ALARM_STATE_ACKNOWLEDGED | ALARM_STATE_STICKY, START_TIME + 600},
       {"acknowledging an acknowledged alarm", ALARM_STATE_ACKNOWLEDGED, false,
        [&](uint32_t id, const wchar_t *) { return AckAlarmById(id, &session, false, 0, false); }, RCC_ALARM_NOT_OUTSTANDING,
        ALARM_STATE_ACKNOWLEDGED, 0},
       {"acknowledging a resolved alarm", ALARM_STATE_RESOLVED, false,
        [&](uint32_t id, const wchar_t *) { return AckAlarmById(id, &session, false, 0, false); }, RCC_ALARM_NOT_OUTSTANDING,
        ALARM_STATE_RESOLVED, 0},
       {"resolving an acknowledged alarm", ALARM_STATE_ACKNOWLEDGED, false,
        [](uint32_t id, const wchar_t *) { return ResolveAlarmById(id, nullptr, false, false); }, RCC_SUCCESS, ALARM_STATE_RESOLVED,
        0},
       {"resolving a resolved alarm again", ALARM_STATE_RESOLVED, false,
        [](uint32_t id, const wchar_t *) { return ResolveAlarmById(id, nullptr, false, false); }, RCC_SUCCESS, ALARM_STATE_RESOLVED,
        0},
       {"resolving an alarm whose help-desk issue is open", ALARM_STATE_OUTSTANDING, true,
        [](uint32_t id, const wchar_t *) { return ResolveAlarmById(id, nullptr, false, false); }, RCC_ALARM_OPEN_IN_HELPDESK,
        ALARM_STATE_OUTSTANDING, 0},
       {"resolving by help-desk reference despite the open issue", ALARM_STATE_OUTSTANDING, true,
        [](uint32_t, const wchar_t *) { return ResolveAlarmByHDRef(L"HD-1"); }, RCC_SUCCESS, ALARM_STATE_RESOLVED, 0},
       {"terminating a resolved alarm", ALARM_STATE_RESOLVED, false,
        [](uint32_t id, const wchar_t *) { return ResolveAlarmById(id, nullptr, true, false); }, RCC_SUCCESS, GONE, 0},
       {"terminating by the exact key", ALARM_STATE_ACKNOWLEDGED, false,
        [](uint32_t, const wchar_t *key)
        {
           // The key is matched exactly here (false) and the alarm terminated (true). The call
           // gives no code to compare, so success is returned to suit the table; the state check
           // does the real work.
           ResolveAlarmByKey(key, false, true, nullptr);
           return static_cast<uint32_t>(RCC_SUCCESS);
        },
        RCC_SUCCESS, GONE, 0},
       {"deleting", ALARM_STATE_OUTSTANDING, false,
        [](uint32_t id, const wchar_t *)
        {
           DeleteAlarm(id, false);
           return static_cast<uint32_t>(RCC_SUCCESS);
        },
        RCC_SUCCESS, GONE, 0},
   };
   int n = 0;
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      // A key per case keeps a raise from being counted as a repeat of another case's alarm.
      std::wstring key = L"state/" + std::to_wstring(n++);
      uint32_t alarmId = raise(NODE_A, key.c_str(), 3);
      Prepare(alarmId, c.initialState);
      if (c.helpdeskIssueOpen)
         OpenHelpdeskIssue(alarmId);
      EXPECT_EQ(c.operation(alarmId, key.c_str()), c.expectedRcc);
      EXPECT_EQ(StateOf(alarmId), c.expectedState);
      if (c.expectedState == GONE)
      {
         // The severity is unknown only when node A has no active alarm left, which holds because
         // each case removes its own alarm before the next begins.
         EXPECT_EQ(GetMostCriticalAlarmSeverity(NODE_A), STATUS_UNKNOWN);
         continue;
      }
      std::unique_ptr<Alarm> alarm = Active(alarmId);
      EXPECT_EQ(alarm->getAckTimeout(), c.expectedAckTimeout);
      if (c.expectedAckTimeout != 0)
      {
         // The message carries the time left, not the end time: 600 s less the 60 that pass here
         // is 540. The clock isn't set back, so a later case with a time-out would have to allow
         // for these 60 s.
         s_now += 60;
         OVCPMessage msg;
         alarm->fillMessage(&msg);
         EXPECT_EQ(msg.getFieldAsInt32(VID_TIMESTAMP), 540);
         EXPECT_EQ(msg.getFieldAsInt16(VID_IS_STICKY), 1);
      }
      DeleteAlarm(alarmId, false);
   }
   // Three cases act through the session, and two of those are refused because the alarm isn't
   // outstanding. Only the sticky acknowledgement leaves a record.
   EXPECT_EQ(session.records.size(), 1u);
}

TEST_F(AlarmState, AListOfTwentyOneIdsResolvesAllButTheTwoRefused)
{
   RecordingSession session;
   AlarmWatchingSession client(0);
   // The right is given on node A only, which is what makes the alarm on node B a refused one.
   m_nodeA->setUserAccess(RecordingSession::USER_ID, ACCESS_UPDATE_ALARMS);
   std::vector<uint32_t> ids;
   for (int i = 0; i < 19; i++)
      ids.push_back(raise(NODE_A, (L"list/" + std::to_wstring(i)).c_str(), 2));
   uint32_t forbidden = raise(NODE_B, L"list/forbidden", 2);
   constexpr uint32_t UNKNOWN = 999999;
   std::vector<uint32_t> request = ids;
   // The refused IDs go into the middle: UNKNOWN at index 5 of the 19, then forbidden at index 12
   // of the resulting 20. The resolution has to carry on past each of them.
   request.insert(request.begin() + 5, UNKNOWN);
   request.insert(request.begin() + 12, forbidden);

   // Raising the alarms has already notified the client, so those entries are dropped to leave
   // only what the resolution causes.
   client.changes.clear();
   std::vector<uint32_t> failedIds, failureCodes;
   ResolveAlarmsById(request, &failedIds, &failureCodes, &session, false, false);

   // The two lists run in parallel and in request order: the first code belongs to the first
   // failed ID.
   EXPECT_EQ(failedIds, (std::vector<uint32_t>{UNKNOWN, forbidden}));
   EXPECT_EQ(failureCodes, (std::vector<uint32_t>{RCC_INVALID_ALARM_ID, RCC_ACCESS_DENIED}));
   EXPECT_EQ(StateOf(forbidden), ALARM_STATE_OUTSTANDING);
   for (uint32_t id : ids)
      EXPECT_EQ(StateOf(id), ALARM_STATE_RESOLVED);
   // One record for each alarm resolved and none for the refused ones, although the client gets a
   // single message for them all.
   EXPECT_EQ(session.records.size(), 19u);
   EXPECT_EQ(session.records.front().text,
             L"Resolved alarm " + std::to_wstring(ids.front()) + L" (alarm message) on object node-a");

   ASSERT_EQ(client.messages.size(), 1u);
   const OVCPMessage &bulk = *client.messages.front();
   EXPECT_EQ(bulk.getCode(), CMD_BULK_ALARM_STATE_CHANGE);
   EXPECT_EQ(bulk.getFieldAsUInt32(VID_NOTIFICATION_CODE), static_cast<uint32_t>(NOTIFY_MULTIPLE_ALARMS_RESOLVED));
   EXPECT_EQ(bulk.getFieldAsUInt32(VID_USER_ID), RecordingSession::USER_ID);
   // The buffer has room for more than the 19 expected IDs and is cut to the number returned, so a
   // surplus ID would show up in the comparison below.
   std::vector<uint32_t> listed(32);
   listed.resize(bulk.getFieldAsInt32Array(VID_ALARM_ID_LIST, listed.size(), listed.data()));
   EXPECT_EQ(listed, ids);
   EXPECT_TRUE(client.changes.empty()) << "bulk changes reach the sessions in the one message";
}

TEST_F(AlarmState, TerminationByKeyPatternTakesEveryMatchingAlarm)
{
   std::vector<uint32_t> matching = {raise(NODE_A, L"net/eth0", 3), raise(NODE_B, L"net/eth1", 2)};
   // Near misses for "^net/": the first contains "net/" but not at the start, the second differs
   // only in case.
   std::vector<uint32_t> others = {raise(NODE_A, L"disk/net/", 4), raise(NODE_B, L"NET/eth2", 1)};

   LogCapture log;
   ResolveAlarmByKey(L"net/(", true, true, nullptr);
   EXPECT_TRUE(log.contains(L"ResolveAlarmByKey: cannot compile regular expression \"net/(\""));
   // A pattern that doesn't compile is logged and must leave all four alarms alone, even though
   // termination was asked for.
   EXPECT_EQ(GetAlarms(0, false).size(), 4u);

   ResolveAlarmByKey(L"^net/", true, true, nullptr);
   for (uint32_t id : matching)
      EXPECT_EQ(StateOf(id), GONE);
   for (uint32_t id : others)
      EXPECT_NE(StateOf(id), GONE);
   // Node B still has the alarm "NET/eth2" with severity 1, so its severity falls from 2 to 1
   // instead of becoming unknown.
   EXPECT_EQ(GetMostCriticalAlarmSeverity(NODE_B), 1);
   // A new event with a terminated alarm's key raises a new alarm.
   EXPECT_NE(raise(NODE_A, L"net/eth0", 3), matching[0]);
}
// Key patterns walk the keys in the order they were raised; terminations
// leave gaps there that are closed once they are many. Keys raised again
// after their alarm went join the walk at the end, and nothing terminated
// is met again.
TEST_F(AlarmState, KeyPatternsFindTheRightAlarmsAfterManyTerminations)
{
   std::vector<uint32_t> ids;
   // The number in the key equals the index in ids; even ports are on node A, odd ones on node B.
   for (int n = 0; n < 300; n++)
      ids.push_back(raise((n % 2 == 0) ? NODE_A : NODE_B, (L"port/" + std::to_wstring(n)).c_str(), 2));
   // Takes the 20 keys from port/10 to port/29. The next pattern takes every even number that is
   // left, single digits included.
   ResolveAlarmByKey(L"^port/(1|2)[0-9]$", true, true, nullptr);
   ResolveAlarmByKey(L"^port/[0-9]*[02468]$", true, true, nullptr);
   // The first alarm with this key has been terminated, so this raises a new one, later in the
   // order than all the others.
   uint32_t again = raise(NODE_A, L"port/20", 3);
   // Resolves without terminating. It fits 2, 3, 20 to 29 and 30 to 39; of these only 3, the new
   // 20 and the odd numbers from 31 to 39 are still there.
   ResolveAlarmByKey(L"^port/(2|3)[0-9]?$", true, false, nullptr);

   auto stateOf = [&](int n) { return StateOf(ids[n]); };
   EXPECT_EQ(stateOf(10), GONE);
   EXPECT_EQ(stateOf(21), GONE);
   EXPECT_EQ(stateOf(100), GONE);
   EXPECT_EQ(stateOf(3), ALARM_STATE_RESOLVED);
   EXPECT_EQ(stateOf(33), ALARM_STATE_RESOLVED);
   EXPECT_EQ(stateOf(31), ALARM_STATE_RESOLVED);
   // Neither 41 nor 299 fits any of the three patterns, so both show that the walk doesn't act on
   // the wrong alarm once gaps have appeared.
   EXPECT_EQ(stateOf(41), ALARM_STATE_OUTSTANDING);
   EXPECT_EQ(stateOf(299), ALARM_STATE_OUTSTANDING);
   EXPECT_EQ(StateOf(again), ALARM_STATE_RESOLVED);
   // 300 raised, 20 of 10-29 and 140 more even ones terminated.
   EXPECT_EQ(GetAlarms(0, false).size(), 141u);
   {
      // findByKey hands out the alarm in the list itself, not a copy, so the lock covers both
      // lookups. The block releases it before the last pattern runs.
      AlarmListLock lock;
      ASSERT_NE(g_alarmList.findByKey(L"port/41"), nullptr);
      EXPECT_EQ(g_alarmList.findByKey(L"port/41")->getAlarmId(), ids[41]);
   }
   // Every alarm left is still met by a walk.
   ResolveAlarmByKey(L"^port/", true, true, nullptr);
   EXPECT_TRUE(GetAlarms(0, false).empty());
}

TEST_F(AlarmState, TheStateHookRunsAfterEachStateChangeButNotAtCreation)
{
   // The library script keeps to this environment, a local of the test, so the script is deleted
   // again before the test returns.
   OVSL_ServerEnv env;
   GetServerScriptLibrary()->addScript(new OVSL_LibraryScript(
       1, uuid::generate(), L"Hook::AlarmStateChange",
       MemCopyStringW(L"trace(1, \"alarm hook \" .. $alarm->id .. \" state \" .. $alarm->state);"), &env));
   LogCapture log;
   uint32_t alarmId = raise(NODE_A, L"hooked", 3);
   AckAlarmById(alarmId, nullptr, false, 0, false);
   ResolveAlarmById(alarmId, nullptr, false, false);
   // The runs wait on the main pool, which finishes them as it goes.
   ThreadPoolDestroy(g_mainThreadPool);
   // The pool is a global that other tests use as well, so a new one takes the place of the one
   // destroyed to wait for the scripts.
   g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
   GetServerScriptLibrary()->deleteScript(L"Hook::AlarmStateChange");
   std::wstring id = std::to_wstring(alarmId);
   // Exactly two runs: state 1 after the acknowledgement and state 2 after the resolution. A third
   // would mean the hook had also run when the alarm was raised.
   EXPECT_EQ(log.count(L"alarm hook "), 2u) << log.dump();
   EXPECT_TRUE(log.contains(L"alarm hook " + id + L" state 1"));
   EXPECT_TRUE(log.contains(L"alarm hook " + id + L" state 2"));
}
TEST_F(AlarmState, DeletingAnObjectsAlarmsTakesTheirRowsAndLeavesOtherObjects)
{
   AlarmWatchingSession client(0);
   std::vector<uint32_t> onA = {raise(NODE_A, L"del/1", 2), raise(NODE_A, L"del/2", 3)};
   uint32_t onB = raise(NODE_B, L"del/3", 2);
   // Puts the rows of the raised alarms and their events into the database first, so the deletion
   // has them to remove.
   FlushQueuedSQL();
   for (uint32_t source : {NODE_A, NODE_B})
   {
      // Each object also gets a terminated alarm that exists only as a row, with a comment under
      // the same number: 7101 gives 807101 and 7102 gives 807102, the IDs queried at the end.
      std::wstring id = std::to_wstring(source + 800000);
      ExecuteSQL((L"INSERT INTO alarms (alarm_id,parent_alarm_id,creation_time,last_change_time,last_state_change_time,source_object_id,"
                  L"zone_uin,source_event_code,source_event_id,original_severity,current_severity,alarm_state,ack_by,resolved_by,"
                  L"term_by,hd_state,repeat_count,timeout,timeout_event,ack_timeout,dci_id) VALUES (" +
                  id + L",0,0,0,0," + std::to_wstring(source) + L",0,0,0,0,0,3,0,0,0,0,1,0,0,0,0)")
                     .c_str());
      ExecuteSQL((L"INSERT INTO alarm_notes (note_id,alarm_id,change_time,user_id) VALUES (" + id + L"," + id + L",0,0)").c_str());
   }
   client.changes.clear();

   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   // Checked with EXPECT, so the connection goes back to the pool even if the deletion fails.
   EXPECT_TRUE(DeleteObjectAlarms(NODE_A, hdb));
   DBConnectionPoolReleaseConnection(hdb);

   for (uint32_t id : onA)
      EXPECT_EQ(StateOf(id), GONE);
   EXPECT_EQ(StateOf(onB), ALARM_STATE_OUTSTANDING);
   // Clients hear only of the two active alarms, in the order they were raised; the stored row
   // 807101 goes without a notification.
   EXPECT_EQ(client.changes, (std::vector<std::pair<uint32_t, uint32_t>>{{NOTIFY_ALARM_DELETED, onA[0]}, {NOTIFY_ALARM_DELETED, onA[1]}}));
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM alarms WHERE source_object_id=7101"), L"0");
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM alarm_notes WHERE alarm_id=807101"), L"0");
   // The comment of node B's stored alarm and the event of its active one must survive, which
   // shows that the deletion is limited to the one object.
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM alarm_notes WHERE alarm_id=807102"), L"1");
   EXPECT_EQ(QueryValue((L"SELECT count(*) FROM alarm_events WHERE alarm_id=" + std::to_wstring(onA[0])).c_str()), L"0");
   EXPECT_EQ(QueryValue((L"SELECT count(*) FROM alarm_events WHERE alarm_id=" + std::to_wstring(onB)).c_str()), L"1");
}
} // namespace
