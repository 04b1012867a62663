// The collected-data tables of the schema and of each target keep
// millisecond timestamps beyond 32 bits, with the columns the writers use.
#include "writer-fixture.h"

#include <ovcore-datacoll-storage.h>

namespace
{
// Writes rows into the collected-data tables and reads them back through SQL, to check time
// stamps, the choice of numeric texts and the unit of converted times. Tables with a number in
// their name are made and dropped by the test that uses them, each test with its own number, while
// the shared ones are emptied. This time stamp is above 4294967296, the range of 32 bits, and its
// last three digits would be lost if it were kept in seconds.
const wchar_t LATE_MS[] = L"4102444800123"; // 2100-01-01 00:00:00.123 UTC

// Each %ts in either statement stands for the late time stamp. The select has to return exactly
// that number, so it names the row by another column or reads a table with a single row.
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
       {L"INSERT INTO idata (item_id,idata_timestamp,idata_value,raw_value) VALUES (1,%ts,'1','1')",
        L"SELECT idata_timestamp FROM idata WHERE item_id=1"},
       {L"INSERT INTO tdata (item_id,tdata_timestamp,tdata_value) VALUES (1,%ts,'<t/>')", L"SELECT tdata_timestamp FROM tdata WHERE item_id=1"},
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
      // The search starts over after each replacement and ends because the digits put in contain
      // no %ts. The raw_dci_values insert needs two rounds, one for each of its time columns.
      for (std::wstring *sql : {&insert, &select})
         for (size_t at; (at = sql->find(L"%ts")) != std::wstring::npos;)
            sql->replace(at, 3, ts);
      SCOPED_TRACE(Narrow(insert.c_str()));
      ExecuteSQL(insert.c_str());
      EXPECT_EQ(QueryValue(select.c_str()), ts);
   }
   ExecuteSQL(L"INSERT INTO dci_delete_list (node_id,dci_id,type) VALUES (7,1,'i')");
   EXPECT_EQ(QueryValue(L"SELECT type FROM dci_delete_list WHERE node_id=7 AND dci_id=1"), L"i");

   ClearTables({L"idata", L"tdata", L"raw_dci_values", L"dci_sample_attributes", L"dci_delete_list"});
   ExecuteSQL(L"DROP TABLE idata_77");
   ExecuteSQL(L"DROP TABLE tdata_77");
}
} // namespace

namespace
{
// Numbers in every form the filter admits are aggregated; texts that are no
// numbers are left out, on SQLite too, whose CAST would read them as 0.
TEST(StorageTables, AggregatesTakeOnlyTheValuesThatAreNumbers)
{
   CreateObjectDataTables(78);
   ExecuteSQL(L"INSERT INTO idata_78 (item_id,idata_timestamp,idata_value,raw_value) VALUES "
              L"(1,1,'1.5','x'),(1,2,'abc','x'),(1,3,'-2.5e1','x'),(1,4,'',''),(1,5,'3','x'),(1,6,'1.5 V','x'),(1,7,'.5','x')");
   // The filter is appended directly to a finished condition, so it brings its own AND.
   std::wstring filter = std::wstring(L" FROM idata_78 WHERE item_id=1") + NumericValueFilter(g_dbSyntax);
   EXPECT_EQ(QueryValue((L"SELECT count(*)" + filter).c_str()), L"4");
   // The four numbers are 1.5, -25, 3 and 0.5, which add up to -20. All are exact in binary, so
   // comparing for equality works. Reading "1.5 V" by its leading digits would give -18.5 instead.
   EXPECT_EQ(std::stod(QueryValue((L"SELECT sum(" + std::wstring(NumericValueExpression(g_dbSyntax)) + L")" + filter).c_str())), -20.0);
   ExecuteSQL(L"DROP TABLE idata_78");
   ExecuteSQL(L"DROP TABLE tdata_78");
}

// The filter admits the same texts on every database: each row is a text
// and whether the PostgreSQL pattern takes it as a number.
TEST(StorageTables, EveryDatabaseTakesTheSameTextsAsNumbers)
{
   struct NumberCase
   {
      const wchar_t *text;
      bool number;
   };
   const NumberCase cases[] = {
       {L"0", true},      {L"42", true},     {L"-7", true},     {L"+7", true},     {L"1.5", true},      {L".5", true},   {L"-.5", true},
       {L"+.5", true},    {L"1e5", true},    {L"1E5", true},    {L"1.5e-3", true}, {L"-2.5E+10", true}, {L"007", true},  {L"", false},
       {L"e1", false},    {L"E9", false},    {L"1-2", false},   {L"1.2.3", false}, {L"--5", false},     {L"+-5", false}, {L"-", false},
       {L".", false},     {L"1.", false},    {L"1.e5", false},  {L".e5", false},   {L"-e5", false},     {L"1e", false},  {L"1e+", false},
       {L"1e5.5", false}, {L"1e5e5", false}, {L"1e+-5", false}, {L"5-", false},    {L"1+", false},      {L" 5", false},  {L"5 ", false},
       {L"0x1A", false},  {L"1,5", false},   {L"abc", false},
   };
   CreateObjectDataTables(80);
   // The case's index serves as the row's time stamp, which keeps the keys apart and lets the
   // second loop pick out one text at a time.
   for (size_t i = 0; i < std::size(cases); i++)
      ExecuteSQL((L"INSERT INTO idata_80 (item_id,idata_timestamp,idata_value,raw_value) VALUES (1," + std::to_wstring(i) + L",'" +
                  cases[i].text + L"','')")
                     .c_str());
   for (size_t i = 0; i < std::size(cases); i++)
   {
      SCOPED_TRACE(Narrow(cases[i].text));
      // With item and time fixed, one row is left before the filter, so the count is 1 if the
      // filter admits the text and 0 if not.
      std::wstring query =
          L"SELECT count(*) FROM idata_80 WHERE item_id=1 AND idata_timestamp=" + std::to_wstring(i) + NumericValueFilter(g_dbSyntax);
      EXPECT_EQ(QueryValue(query.c_str()), cases[i].number ? L"1" : L"0");
   }
   ExecuteSQL(L"DROP TABLE idata_80");
   ExecuteSQL(L"DROP TABLE tdata_80");
}

TEST(StorageTables, AggregateAndVersion5TablesReadInMilliseconds)
{
   // The same row is written to the hourly and the daily table. The average 1.25 is exact in
   // binary, so the select can find the row by equality.
   for (bool hourly : {true, false})
   {
      ExecuteSQL(AggregateTableStatement(g_dbSyntax, hourly, 79).cstr());
      std::wstring table = hourly ? L"idata_1h_79" : L"idata_1d_79";
      ExecuteSQL((L"INSERT INTO " + table + L" (item_id,bucket_start,min_value,max_value,avg_value,sample_count) VALUES (1," + LATE_MS +
                  L",0.5,2.5,1.25,4)")
                     .c_str());
      EXPECT_EQ(QueryValue((L"SELECT bucket_start FROM " + table + L" WHERE avg_value=1.25 AND sample_count=4").c_str()), LATE_MS);
      ExecuteSQL((L"DROP TABLE " + table).c_str());
   }
   ExecuteSQL(L"CREATE TABLE idata_v5_79 (item_id integer not null,idata_timestamp integer not null)");
   // This is the largest signed 32-bit value. Times 1000 it no longer fits the column's type on
   // PostgreSQL, so the conversion has to widen the number before multiplying.
   ExecuteSQL(L"INSERT INTO idata_v5_79 (item_id,idata_timestamp) VALUES (1,2147483647)");
   EXPECT_EQ(
       QueryValue(
           (L"SELECT " + std::wstring(V5TimestampInMilliseconds(g_dbSyntax, L"idata_timestamp").cstr()) + L" FROM idata_v5_79").c_str()),
       L"2147483647000");
   ExecuteSQL(L"DROP TABLE idata_v5_79");
}
} // namespace
