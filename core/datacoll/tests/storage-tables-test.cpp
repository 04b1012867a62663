// The collected-data tables of the schema and of each target keep
// millisecond timestamps beyond 32 bits, with the columns the writers use.
#include "writer-fixture.h"

namespace
{
const wchar_t LATE_MS[] = L"4102444800123"; // 2100-01-01 00:00:00.123 UTC

struct TableCase
{
   const wchar_t *insert;
   const wchar_t *select;
};

TEST(StorageTables, MillisecondTimestampsBeyond32BitsSurviveInEveryTable)
{
   CreateObjectDataTables(77);
   const std::wstring ts = LATE_MS;
   const TableCase cases[] = {
       {L"INSERT INTO idata (node_id,item_id,idata_timestamp,idata_value,raw_value) VALUES (7,1,%ts,'1','1')",
        L"SELECT idata_timestamp FROM idata WHERE node_id=7 AND item_id=1"},
       {L"INSERT INTO tdata (node_id,item_id,tdata_timestamp,tdata_value) VALUES (7,1,%ts,'<t/>')",
        L"SELECT tdata_timestamp FROM tdata WHERE node_id=7 AND item_id=1"},
       {L"INSERT INTO idata_77 (item_id,idata_timestamp,idata_value,raw_value) VALUES (1,%ts,'1','1')",
        L"SELECT idata_timestamp FROM idata_77 WHERE item_id=1"},
       {L"INSERT INTO tdata_77 (item_id,tdata_timestamp,tdata_value) VALUES (1,%ts,'<t/>')", L"SELECT tdata_timestamp FROM tdata_77"},
       {L"INSERT INTO raw_dci_values (item_id,raw_value,transformed_value,last_poll_time,cache_timestamp,anomaly_detected) "
        L"VALUES (1,'1','1',%ts,%ts,'0')",
        L"SELECT last_poll_time FROM raw_dci_values WHERE cache_timestamp=%ts"},
       {L"INSERT INTO dci_sample_attributes (item_id,sample_timestamp,quality,flags,lower_bound,upper_bound,completeness,method_id) "
        L"VALUES (1,%ts,0,1,0.5,1.5,0.25,3)",
        L"SELECT sample_timestamp FROM dci_sample_attributes WHERE item_id=1"},
   };
   for (const TableCase &c : cases)
   {
      std::wstring insert = c.insert, select = c.select;
      for (std::wstring *sql : {&insert, &select})
         for (size_t at; (at = sql->find(L"%ts")) != std::wstring::npos;)
            sql->replace(at, 3, ts);
      SCOPED_TRACE(Narrow(insert.c_str()));
      ExecuteSQL(insert.c_str());
      EXPECT_EQ(QueryValue(select.c_str()), ts);
   }
   ExecuteSQL(L"INSERT INTO dci_delete_list (node_id,dci_id,type) VALUES (7,1,'i')");
   EXPECT_EQ(QueryValue(L"SELECT type FROM dci_delete_list WHERE node_id=7 AND dci_id=1"), L"i");

   for (const wchar_t *table : {L"idata", L"tdata", L"raw_dci_values", L"dci_sample_attributes", L"dci_delete_list"})
      ExecuteSQL((std::wstring(L"DELETE FROM ") + table).c_str());
   ExecuteSQL(L"DROP TABLE idata_77");
   ExecuteSQL(L"DROP TABLE tdata_77");
}
} // namespace
