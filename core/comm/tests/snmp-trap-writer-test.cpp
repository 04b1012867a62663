// The trap log writer on a database made by the creation script, SQLite and
// PostgreSQL: rows with 64-bit ids and times, a row the database refuses
// lost alone while the rest of its batch is written, a transaction the
// database refuses for a while written once it is taken, and at shutdown
// given up on after a bounded wait, with what is lost counted in the log;
// a fenced cluster node that rolls its batch back and stops.
#include "log-capture.h"
#include "registry-test-support.h"
#include "snmp-trap-record.h"
#include "wait-until.h"

#include <ovcore-comm-queues.h>
#include <ovcore-comm-traffic.h>
#include <ovcore-kernel-ha.h>
#include <ovcore-kernel-writer-retry.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>

namespace
{
SnmpTrap *Record(int64_t id, uint32_t nodeId)
{
   auto trap = new SnmpTrap();
   trap->id = id;
   trap->pdu = std::make_unique<SNMP_PDU>(SNMP_TRAP, SNMP_VERSION_2C, SNMP_ObjectId::parse(L".1.3.6.1.4.1.9.9.41.2"), 100, 1);
   trap->trapOid = L".1.3.6.1.4.1.9.9.41.2";
   trap->timestamp = static_cast<time_t>(5000000000LL + id);
   trap->sourceAddress = InetAddress::parse(L"10.1.2.3");
   trap->zoneUIN = -2;
   trap->sourcePort = 162;
   trap->isInformRequest = false;
   trap->varbinds = L".1.3.6.1.2.1.1.5.0 == 'it''s'";
   trap->sourceNodeId = nodeId;
   return trap;
}

class SnmpTrapWriter : public testing::Test
{
 protected:
   void SetUp() override { ClearTables({L"snmp_trap_log"}); }

   // Queues the records before the writer starts, so they form one batch.
   static void Write(std::initializer_list<SnmpTrap *> records)
   {
      for (SnmpTrap *trap : records)
         QueueSnmpTrapForWriting(trap);
      EXPECT_EQ(GetSnmpTrapWriterQueueSize(), -1) << "no writer runs yet";
      StartSnmpTrapWriter();
      StopSnmpTrapWriter();
      EXPECT_EQ(GetSnmpTrapWriterQueueSize(), -1);
   }
};

const int64_t BIG_ID = INT64_C(0x100000000);

std::atomic<int> s_refusedSeamCalls{0};

bool RefuseCall(db_handle_t *, bool)
{
   s_refusedSeamCalls++;
   return false;
}

// While it lives, the database refuses the writers' commits or begins;
// attempts() counts the refusals. On PostgreSQL a commit is refused for real:
// a deferred trigger fails every transaction that wrote to the trap log at
// its commit, as a full disk does. Otherwise the writers' call is refused
// before it reaches the database.
class RefusedTransactions
{
 public:
   enum Step
   {
      Begin,
      Commit
   };

   explicit RefusedTransactions(Step step) : m_realTrigger(step == Commit && CurrentBackend() == Backend::PostgreSQL)
   {
      s_refusedSeamCalls = 0;
      if (m_realTrigger)
      {
         ExecuteSQL(L"CREATE SEQUENCE refused_commits");
         ExecuteSQL(L"CREATE FUNCTION refuse_commit() RETURNS trigger AS $$ BEGIN PERFORM nextval('refused_commits'); "
                    L"RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql");
         ExecuteSQL(L"CREATE CONSTRAINT TRIGGER refused_commit AFTER INSERT ON snmp_trap_log DEFERRABLE INITIALLY DEFERRED "
                    L"FOR EACH ROW EXECUTE FUNCTION refuse_commit()");
      }
      else if (step == Commit)
      {
         g_dbWriterCommit = RefuseCall;
      }
      else
      {
         g_dbWriterBegin = RefuseCall;
      }
   }
   ~RefusedTransactions() { lift(); }

   int attempts() const
   {
      if (!m_realTrigger)
         return s_refusedSeamCalls;
      return std::stoi(QueryValue(L"SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM refused_commits"));
   }

   void lift()
   {
      g_dbWriterBegin = WriterBegin;
      g_dbWriterCommit = WriterCommit;
      if (!m_realTrigger || m_lifted)
         return;
      m_lifted = true;
      ExecuteSQL(L"DROP TRIGGER refused_commit ON snmp_trap_log");
      ExecuteSQL(L"DROP FUNCTION refuse_commit()");
      ExecuteSQL(L"DROP SEQUENCE refused_commits");
   }

 private:
   bool m_realTrigger;
   bool m_lifted = false;
};

const RefusedTransactions::Step REFUSED_STEPS[] = {RefusedTransactions::Begin, RefusedTransactions::Commit};

TEST_F(SnmpTrapWriter, RowsKeepTheirIdsTimesAndTexts)
{
   Write({Record(BIG_ID + 1, 7)});
   EXPECT_EQ(QueryValue(L"SELECT trap_id FROM snmp_trap_log"), std::to_wstring(BIG_ID + 1));
   EXPECT_EQ(QueryValue(L"SELECT trap_timestamp FROM snmp_trap_log"), std::to_wstring(5000000000LL + BIG_ID + 1));
   EXPECT_EQ(QueryValue(L"SELECT ip_addr FROM snmp_trap_log"), L"10.1.2.3");
   EXPECT_EQ(QueryValue(L"SELECT object_id FROM snmp_trap_log"), L"7");
   EXPECT_EQ(QueryValue(L"SELECT zone_uin FROM snmp_trap_log"), L"-2");
   EXPECT_EQ(QueryValue(L"SELECT trap_oid FROM snmp_trap_log"), L".1.3.6.1.4.1.9.9.41.2");
   EXPECT_EQ(QueryValue(L"SELECT trap_varlist FROM snmp_trap_log"), L".1.3.6.1.2.1.1.5.0 == 'it''s'");
}

TEST_F(SnmpTrapWriter, ARefusedRowIsLostAloneAndTheRestOfItsBatchIsWritten)
{
   RefusedValue refused(L"snmp_trap_log", L"object_id", L"13");
   uint64_t dropped = GetDroppedSnmpTrapCount();
   Write({Record(BIG_ID + 1, 1), Record(BIG_ID + 2, 13), Record(BIG_ID + 3, 3), Record(BIG_ID + 4, 13), Record(BIG_ID + 5, 5)});
   EXPECT_EQ(GetDroppedSnmpTrapCount() - dropped, 2u) << "the server's count of lost traps holds them";
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM snmp_trap_log"), L"3");
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM snmp_trap_log WHERE object_id=13"), L"0");
   EXPECT_EQ(QueryValue(L"SELECT max(trap_id) FROM snmp_trap_log"), std::to_wstring(BIG_ID + 5));
}

TEST_F(SnmpTrapWriter, TrapsOfATransactionRefusedForAWhileAreWrittenOnceItIsTaken)
{
   for (RefusedTransactions::Step step : REFUSED_STEPS)
   {
      ClearTables({L"snmp_trap_log"});
      RefusedTransactions refused(step);
      for (int64_t id : {BIG_ID + 1, BIG_ID + 2, BIG_ID + 3})
         QueueSnmpTrapForWriting(Record(id, 1));
      StartSnmpTrapWriter();
      EXPECT_TRUE(WaitUntil([&refused] { return refused.attempts() >= 2; }, 30000)) << step;
      refused.lift();
      StopSnmpTrapWriter();
      EXPECT_EQ(QueryValue(L"SELECT count(*) FROM snmp_trap_log"), L"3") << step;
   }
}

// The stop must come within a bound; ctest's time-out would only say that
// it did not.
TEST_F(SnmpTrapWriter, AtShutdownTrapsTheDatabaseKeepsRefusingAreGivenUpOnCountedAndLogged)
{
   uint32_t retryWait = g_dbWriterRetryWaitAtShutdownMs;
   g_dbWriterRetryWaitAtShutdownMs = 2000;
   for (RefusedTransactions::Step step : REFUSED_STEPS)
   {
      ClearTables({L"snmp_trap_log"});
      RefusedTransactions refused(step);
      LogCapture log;
      ResetDBWriterRetryWait();
      SetServerFlag(AF_SHUTDOWN);
      for (int64_t id : {BIG_ID + 1, BIG_ID + 2, BIG_ID + 3})
         QueueSnmpTrapForWriting(Record(id, 1));
      StartSnmpTrapWriter();
      std::future<void> stopped = std::async(std::launch::async, StopSnmpTrapWriter);
      bool stoppedInTime = stopped.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
      ClearServerFlag(AF_SHUTDOWN);
      ASSERT_TRUE(stoppedInTime) << step;
      EXPECT_GT(refused.attempts(), 1) << step;
      refused.lift();
      EXPECT_EQ(QueryValue(L"SELECT count(*) FROM snmp_trap_log"), L"0") << step;
      EXPECT_TRUE(log.contains(L"3 records were not stored in table snmp_trap_log")) << step << log.dump();
   }
   g_dbWriterRetryWaitAtShutdownMs = retryWait;
}

// Traps that find no table are not lost without a word: each is refused on
// its own, or, where the insert cannot even be prepared (a connection that
// has not cached it yet), the transaction's traps are counted in one line.
TEST_F(SnmpTrapWriter, TrapsThatFindNoTableAreReported)
{
   LogCapture log;
   ExecuteSQL(L"ALTER TABLE snmp_trap_log RENAME TO snmp_trap_log_away");
   Write({Record(BIG_ID + 1, 1), Record(BIG_ID + 2, 2), Record(BIG_ID + 3, 3)});
   ExecuteSQL(L"ALTER TABLE snmp_trap_log_away RENAME TO snmp_trap_log");
   EXPECT_TRUE((log.count(L"could not be written to the trap log") == 3) ||
               log.contains(L"3 records were not stored in table snmp_trap_log (the insert could not be prepared)"))
       << log.dump();
}

// Last: a fenced node stays fenced for the rest of the process.
TEST_F(SnmpTrapWriter, ZZAFencedNodeRollsItsBatchBackAndStops)
{
   HASetFenced();
   Write({Record(1, 1), Record(2, 2)});
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM snmp_trap_log"), L"0");
}
} // namespace
