// The alarm writer on a database made by the creation script: snapshots of
// many alarms in one batch, and a row the database refuses (a CHECK
// constraint on PostgreSQL, a trigger on SQLite), which holds back only its
// own alarm, is tried again after growing pauses and then parked with the
// later changes of that alarm: kept in the dead-letter log, reported, and
// written once the database takes it, in this run or at the next start.
#include "alarm-dead-letters.h"
#include "alarm-writer.h"
#include "core-db-environment.h"
#include "log-capture.h"
#include "wait-until.h"

#include <ovcore-events-statistics.h>
#include <ovcore-kernel-config.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
AlarmDbWriteRequest *MakeRequest(int kind, uint32_t alarmId, const wchar_t *key, uint32_t repeatCount)
{
   auto request = new AlarmDbWriteRequest();
   request->kind = kind;
   request->alarmId = alarmId;
   request->parentAlarmId = 0;
   request->sourceEventId = 0x100000000ULL + alarmId;
   request->sourceObjectId = 1;
   request->zoneUIN = 0;
   request->eventCode = 100000;
   request->dciId = 0;
   request->currentSeverity = 3;
   request->originalSeverity = 3;
   request->state = ALARM_STATE_OUTSTANDING;
   request->helpDeskState = ALARM_HELPDESK_IGNORED;
   request->ackByUser = ALARM_NO_USER;
   request->resolvedByUser = ALARM_NO_USER;
   request->termByUser = ALARM_NO_USER;
   request->repeatCount = repeatCount;
   request->timeout = 0;
   request->timeoutEvent = 0;
   request->commentCount = 0;
   // Past 2038, so a 32-bit binding would show.
   request->creationTime = INT64_C(4102444800);
   request->lastChangeTime = request->creationTime + repeatCount;
   request->lastStateChangeTime = request->creationTime;
   request->ackTimeout = 0;
   request->message = String(L"Disk full");
   request->key = String(key);
   return request;
}

// The same alarm acknowledged by user 7, as an operator's click makes it.
AlarmDbWriteRequest *MakeAcknowledgement(uint32_t alarmId, const wchar_t *key, uint32_t repeatCount)
{
   AlarmDbWriteRequest *request = MakeRequest(ALARM_WRITE_UPDATE, alarmId, key, repeatCount);
   request->state = ALARM_STATE_ACKNOWLEDGED;
   request->ackByUser = 7;
   return request;
}

std::wstring AlarmValue(const wchar_t *column, uint32_t alarmId)
{
   return QueryValue((std::wstring(L"SELECT ") + column + L" FROM alarms WHERE alarm_id=" + std::to_wstring(alarmId)).c_str());
}

std::vector<std::string> ReadLines(const std::wstring &fileName)
{
   std::ifstream file(std::string(fileName.begin(), fileName.end()));
   std::vector<std::string> lines;
   for (std::string line; std::getline(file, line);)
      lines.push_back(line);
   return lines;
}

// Refuses every alarms row whose key is "poison", as a constraint added
// after the rows were made would.
void InjectPoison()
{
   if (CurrentBackend() == Backend::PostgreSQL)
      ExecuteSQL(L"ALTER TABLE alarms ADD CONSTRAINT alarms_no_poison CHECK (alarm_key <> 'poison')");
   else
      ExecuteSQL(L"CREATE TRIGGER alarms_no_poison BEFORE INSERT ON alarms WHEN NEW.alarm_key='poison' "
                 L"BEGIN SELECT RAISE(ABORT,'poison refused'); END");
}

void RemovePoison()
{
   if (CurrentBackend() == Backend::PostgreSQL)
      ExecuteSQL(L"ALTER TABLE alarms DROP CONSTRAINT alarms_no_poison");
   else
      ExecuteSQL(L"DROP TRIGGER alarms_no_poison");
}

class AlarmWriter : public testing::Test
{
 protected:
   void SetUp() override
   {
      ClearTables({L"alarms"});
      char folder[] = "/tmp/alarm-writer-XXXXXX";
      ASSERT_NE(mkdtemp(folder), nullptr);
      m_folder = folder;
      swprintf(g_orvanedDataDir, MAX_PATH, L"%hs", folder);
      SetAlarmWriterPauses({20, 80});
   }

   void TearDown() override
   {
      StopAlarmWriter();
      SetAlarmWriterPauses({1000, 60000});
      std::system(("rm -rf " + m_folder).c_str());
   }

   static bool WaitForDeadLetters(size_t count)
   {
      return WaitUntil([count] { return ReadLines(GetAlarmDeadLetterFileName()).size() == count; }, 20000);
   }

   static void WaitUntilWritten()
   {
      for (int i = 0; (i < 1000) && (GetAlarmDBWriterQueueSize() > 0); i++)
         std::this_thread::sleep_for(std::chrono::milliseconds(10));
   }

 private:
   std::string m_folder;
};
} // namespace

TEST_F(AlarmWriter, WritesInsertsAndUpdatesOfManyAlarmsInOrder)
{
   for (uint32_t id = 1; id <= 300; id++)
      QueueAlarmDbWriteRequest(MakeRequest(ALARM_WRITE_INSERT, id, L"disk", 1));
   for (uint32_t repeat = 2; repeat <= 5; repeat++)
      for (uint32_t id = 1; id <= 300; id++)
         QueueAlarmDbWriteRequest(MakeRequest(ALARM_WRITE_UPDATE, id, L"disk", repeat));
   StartAlarmWriter();
   StopAlarmWriter();

   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM alarms"), L"300");
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM alarms WHERE repeat_count=5"), L"300");
   EXPECT_EQ(AlarmValue(L"last_change_time", 7), L"4102444805");
   EXPECT_EQ(AlarmValue(L"source_event_id", 7), L"4294967303");
   EXPECT_EQ(AlarmValue(L"ack_by", 7), L"-1");
   EXPECT_TRUE(ReadLines(GetAlarmDeadLetterFileName()).empty());
}

TEST_F(AlarmWriter, RefusedRowIsParkedWithItsLaterChangesAndWrittenOnceTheDatabaseTakesIt)
{
   InjectPoison();
   LogCapture log(6);
   QueueAlarmDbWriteRequest(MakeRequest(ALARM_WRITE_INSERT, 1, L"disk", 1));
   QueueAlarmDbWriteRequest(MakeRequest(ALARM_WRITE_INSERT, 2, L"poison", 1));
   QueueAlarmDbWriteRequest(MakeRequest(ALARM_WRITE_UPDATE, 2, L"poison", 2));
   QueueAlarmDbWriteRequest(MakeRequest(ALARM_WRITE_INSERT, 3, L"cpu", 1));
   QueueAlarmDbWriteRequest(MakeRequest(ALARM_WRITE_UPDATE, 1, L"disk", 2));
   StartAlarmWriter();

   // The insert and update of alarm 2, queued together, went as one row.
   ASSERT_TRUE(WaitForDeadLetters(1)) << log.dump();
   std::vector<std::string> lines = ReadLines(GetAlarmDeadLetterFileName());
   EXPECT_NE(lines[0].find("\"kind\":\"insert\",\"alarmId\":2,"), std::string::npos) << lines[0];
   EXPECT_NE(lines[0].find("\"repeatCount\":2,"), std::string::npos) << lines[0];

   // The acknowledgement of the parked alarm waits with it, in the log too
   // (its own line, or merged into the insert when both were tried together).
   QueueAlarmDbWriteRequest(MakeAcknowledgement(2, L"poison", 3));
   QueueAlarmDbWriteRequest(MakeRequest(ALARM_WRITE_INSERT, 4, L"fan", 1));
   ASSERT_TRUE(WaitUntil(
       []
       {
          std::vector<std::string> now = ReadLines(GetAlarmDeadLetterFileName());
          return !now.empty() && (now.back().find("\"alarmId\":2,") != std::string::npos) &&
                 (now.back().find("\"ackByUser\":7,") != std::string::npos) && (now.back().find("\"repeatCount\":3,") != std::string::npos);
       },
       20000))
       << log.dump();
   ASSERT_TRUE(WaitUntil([] { return AlarmValue(L"alarm_key", 4) == L"fan"; }, 20000));
   EXPECT_EQ(AlarmValue(L"repeat_count", 1), L"2");
   EXPECT_EQ(AlarmValue(L"alarm_key", 3), L"cpu");
   EXPECT_EQ(AlarmValue(L"alarm_id", 2), L"<none>");
   // The parked alarm is tried again after each longest pause, each refusal
   // reported as a configuration error (its log line carries the event's text).
   ASSERT_TRUE(WaitUntil([&] { return log.count(L"The database refuses the changes of 1 alarms (alarm 2:") >= 2; }, 20000)) << log.dump();

   RemovePoison();
   ASSERT_TRUE(WaitUntil([] { return AlarmValue(L"ack_by", 2) == L"7"; }, 20000)) << log.dump();
   EXPECT_TRUE(WaitForDeadLetters(0)) << "nothing is parked any more";
   StopAlarmWriter();
   EXPECT_EQ(AlarmValue(L"repeat_count", 2), L"3");
   EXPECT_EQ(AlarmValue(L"alarm_state", 2), std::to_wstring(ALARM_STATE_ACKNOWLEDGED));

   // Pauses of 20, 40 and 80 ms, each announced; the attempt after the
   // longest pause parks.
   EXPECT_EQ(log.count(L"next attempt in"), 3u) << log.dump();
   EXPECT_EQ(log.count(L"next attempt in 80 ms"), 1u) << log.dump();
   EXPECT_EQ(log.count(L"Alarm 2 could not be written to the database after 4 attempts"), 1u) << log.dump();
   EXPECT_EQ(log.count(L"Parked alarm 2 written to the database"), 1u) << log.dump();
}

// What is parked at a stop is written at the next start, by the load
// before the alarms are read or by the writer thread, whichever finds the
// database taking it first; the log then goes.
TEST_F(AlarmWriter, ParkedChangesOutliveAStopAndAreWrittenAtTheNextStart)
{
   for (bool byThread : {false, true})
   {
      ClearTables({L"alarms"});
      InjectPoison();
      LogCapture log(6);
      QueueAlarmDbWriteRequest(MakeRequest(ALARM_WRITE_INSERT, 5, L"poison", 1));
      QueueAlarmDbWriteRequest(MakeAcknowledgement(5, L"poison", 2));
      QueueAlarmDbWriteRequest(MakeRequest(ALARM_WRITE_INSERT, 6, L"poison", 1));
      StartAlarmWriter();
      ASSERT_TRUE(WaitForDeadLetters(2)) << log.dump();
      StopAlarmWriter();
      ASSERT_EQ(ReadLines(GetAlarmDeadLetterFileName()).size(), 2u) << "kept over the stop";

      RemovePoison();
      if (byThread)
         StartAlarmWriter();
      else
         ApplyAlarmDeadLetters();
      EXPECT_TRUE(WaitUntil([] { return AlarmValue(L"alarm_id", 6) == L"6"; }, 20000)) << byThread << log.dump();
      EXPECT_TRUE(WaitForDeadLetters(0)) << byThread;
      StopAlarmWriter();
      EXPECT_EQ(AlarmValue(L"ack_by", 5), L"7") << byThread;
      EXPECT_EQ(AlarmValue(L"repeat_count", 5), L"2") << byThread;
      EXPECT_EQ(AlarmValue(L"last_change_time", 5), L"4102444802") << byThread;
   }
}

// A deletion removes the alarm's stored row, and for an alarm the database
// keeps refusing it ends the attempts: what was held back of it goes,
// nothing is parked.
TEST_F(AlarmWriter, DeletionRemovesTheRowAndEndsTheAttemptsOfARefusedAlarm)
{
   SetAlarmWriterPauses({1000, 60000});
   InjectPoison();
   LogCapture log(6);
   QueueAlarmDbWriteRequest(MakeRequest(ALARM_WRITE_INSERT, 1, L"disk", 1));
   QueueAlarmDbWriteRequest(MakeRequest(ALARM_WRITE_INSERT, 2, L"poison", 1));
   StartAlarmWriter();
   ASSERT_TRUE(WaitUntil([&] { return log.count(L"next attempt in 1000 ms") != 0; }, 20000)) << log.dump();
   ASSERT_EQ(AlarmValue(L"alarm_key", 1), L"disk");

   QueueAlarmDbWriteRequest(MakeRequest(ALARM_WRITE_UPDATE, 2, L"poison", 2));
   QueueAlarmDbDelete(1);
   QueueAlarmDbDelete(2);
   WaitUntilWritten();
   StopAlarmWriter();
   RemovePoison();

   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM alarms"), L"0");
   EXPECT_TRUE(ReadLines(GetAlarmDeadLetterFileName()).empty());
   EXPECT_EQ(log.count(L"next attempt in"), 1u) << log.dump();
}
