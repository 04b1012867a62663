// One small data set in the four built-in log tables, for the log search,
// statistics and correlation tests: three nodes (two the fixture's reader
// may read, one hidden from it), records of each log inside and outside a
// two-hour window from FIXTURE_T0, texts with quotes, backslashes and the
// LIKE wildcards, trap OIDs that share leading digits, and events with and
// without a template. On PostgreSQL the tables can be turned into the
// TimescaleDB form: time-zone-aware time columns and the conversion to
// milliseconds the server's schema defines there.
#pragma once

#include "core-db-environment.h"

#include <cstdint>
#include <string>

// 2025-01-01T00:00:00Z
const int64_t FIXTURE_T0 = 1735689600;

struct LogFixtureObjects
{
   uint32_t a, b, hidden;
};

inline std::wstring FixtureTime(int64_t offset)
{
   return std::to_wstring(FIXTURE_T0 + offset);
}

inline void FillLogFixture(const LogFixtureObjects &o)
{
   const std::wstring a = std::to_wstring(o.a), b = std::to_wstring(o.b), h = std::to_wstring(o.hidden);
   const std::wstring rows[] = {
       L"INSERT INTO syslog (msg_id,msg_timestamp,facility,severity,source_object_id,zone_uin,hostname,msg_tag,msg_text) VALUES "
       L"(1," +
           FixtureTime(10) + L",4,3," + a +
           L",0,'host-a','sshd','login failed for bob from 10.1.2.3'),"
           L"(2," +
           FixtureTime(20) + L",1,6," + a +
           L",0,'host-a','cron','job 100% done_ok'),"
           L"(3," +
           FixtureTime(30) + L",16,4," + b +
           L",0,'host-b','kern','it''s a\\path'),"
           L"(4," +
           FixtureTime(40) + L",1,2," + h +
           L",0,'host-h','sshd','hidden secret'),"
           L"(5," +
           FixtureTime(4000) + L",1,6," + a +
           L",0,NULL,NULL,NULL),"
           L"(6," +
           FixtureTime(9000) + L",1,6," + a + L",0,'host-a','late','after the window')",
       L"INSERT INTO win_event_log (id,event_timestamp,node_id,zone_uin,origin_timestamp,log_name,event_source,event_severity,event_code,"
       L"message) VALUES "
       L"(1," +
           FixtureTime(15) + L"," + a + L",0," + FixtureTime(14) +
           L",'System','Service Control Manager',4,7036,'service entered running'),"
           L"(2," +
           FixtureTime(25) + L"," + a + L",0," + FixtureTime(25) +
           L",'Security','Security-Auditing',16,4625,'logon failure'),"
           L"(3," +
           FixtureTime(35) + L"," + b + L",0," + FixtureTime(35) + L",'Application','App',256,1000,NULL)",
       L"INSERT INTO snmp_trap_log (trap_id,trap_timestamp,ip_addr,object_id,zone_uin,trap_oid,trap_varlist) VALUES "
       L"(1," +
           FixtureTime(12) + L",'10.0.0.1'," + a +
           L",0,'.1.3.6.1.9','a=1;b=x=y;junk'),"
           L"(2," +
           FixtureTime(22) + L",'10.0.0.1'," + a +
           L",0,'.1.3.6.1.9.1.2',NULL),"
           L"(3," +
           FixtureTime(32) + L",'10.0.0.2'," + b + L",0,'.1.3.6.1.91','c=3')",
       L"INSERT INTO event_log (event_id,event_code,event_timestamp,origin,origin_timestamp,event_source,zone_uin,dci_id,event_severity,"
       L"event_message,root_event_id,event_tags) VALUES "
       L"(1,28," +
           FixtureTime(11) + L",3," + FixtureTime(11) + L"," + a +
           L",0,0,3,'node down',0,'net,core'),"
           L"(2,999999," +
           FixtureTime(21) + L",5," + FixtureTime(21) + L"," + a +
           L",0,0,1,'script said 50%_x',0,NULL),"
           L"(3,1," +
           FixtureTime(31) + L",9," + FixtureTime(31) + L"," + b +
           L",0,0,0,'node added',0,''),"
           L"(4,28," +
           FixtureTime(41) + L",0," + FixtureTime(41) + L"," + h + L",0,0,4,'hidden',0,NULL)",
   };
   for (const std::wstring &sql : rows)
      ExecuteSQL(sql.c_str());
}

inline void ClearLogFixture()
{
   ClearTables({L"syslog", L"win_event_log", L"snmp_trap_log", L"event_log"});
}

// The columns the statements read as time, per table, with their plain
// types.
struct FixtureTimeColumn
{
   const wchar_t *table, *column, *plainType;
};
inline const FixtureTimeColumn FIXTURE_TIME_COLUMNS[] = {
    {L"syslog", L"msg_timestamp", L"bigint"},           {L"win_event_log", L"event_timestamp", L"bigint"},
    {L"win_event_log", L"origin_timestamp", L"bigint"}, {L"snmp_trap_log", L"trap_timestamp", L"bigint"},
    {L"event_log", L"event_timestamp", L"integer"},     {L"event_log", L"origin_timestamp", L"integer"}};

inline void UseTimescaleColumns(bool on)
{
   ExecuteSQL(L"CREATE OR REPLACE FUNCTION timestamptz_to_ms(t timestamptz) RETURNS bigint AS "
              L"$$ SELECT (extract(epoch FROM t) * 1000)::bigint $$ LANGUAGE sql IMMUTABLE");
   for (const FixtureTimeColumn &c : FIXTURE_TIME_COLUMNS)
   {
      std::wstring column = c.column;
      std::wstring sql = std::wstring(L"ALTER TABLE ") + c.table + L" ALTER COLUMN " + column +
                         (on ? L" TYPE timestamptz USING to_timestamp(" + column + L")"
                             : L" TYPE " + std::wstring(c.plainType) + L" USING date_part('epoch'," + column + L")::" + c.plainType);
      ExecuteSQL(sql.c_str());
   }
}
