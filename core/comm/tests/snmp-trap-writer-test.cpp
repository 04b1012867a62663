// The trap log writer on a database made by the creation script, SQLite and
// PostgreSQL: rows with 64-bit ids and times, a row the database refuses
// lost alone while the rest of its batch is written, and a fenced cluster
// node that rolls its batch back and stops.
#include "registry-test-support.h"
#include "snmp-trap-record.h"

#include <ovcore-comm-queues.h>
#include <ovcore-ha.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
SnmpTrap *Record(int64_t id, uint32_t nodeId)
{
   auto trap = new SnmpTrap();
   trap->id = id;
   trap->pdu = std::make_unique<SNMP_PDU>(SNMP_TRAP, SNMP_VERSION_2C, SNMP_ObjectId::parse(L".1.3.6.1.4.1.9.9.41.2"), 100, 1);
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
   Write({Record(BIG_ID + 1, 1), Record(BIG_ID + 2, 13), Record(BIG_ID + 3, 3), Record(BIG_ID + 4, 13), Record(BIG_ID + 5, 5)});
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM snmp_trap_log"), L"3");
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM snmp_trap_log WHERE object_id=13"), L"0");
   EXPECT_EQ(QueryValue(L"SELECT max(trap_id) FROM snmp_trap_log"), std::to_wstring(BIG_ID + 5));
}

// Last: a fenced node stays fenced for the rest of the process.
TEST_F(SnmpTrapWriter, ZZAFencedNodeRollsItsBatchBackAndStops)
{
   HASetFenced();
   Write({Record(1, 1), Record(2, 2)});
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM snmp_trap_log"), L"0");
}
} // namespace
