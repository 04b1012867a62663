// Prepared statements: every bind type and buffer mode, NULLs, field reads, unbuffered results,
// cached and kept statements, integers that keep their value or are refused,
// and the digest of what a bind-only statement took.
#include "db-test-backend.h"
#include <cmath>

// Runs the parameterised tests against a new bind_test table on the backend that the test
// parameter names. Values are bound to prepared statements and executed, then read back through
// buffered or unbuffered results, or compared inside SQL so that the database itself judges them.
// Tests of cached statements depend on order: a statement is prepared, run and released, and a
// later lookup must give the same pointer with nothing bound. The digest test at the end opens no
// connection, as it looks at bound values alone.
class StatementTest : public DatabaseTest
{
protected:
   void SetUp() override
   {
      // The base set-up comes first because it provides m_db; if that is still null, the set-up
      // stops here before any SQL is sent.
      DatabaseTest::SetUp();
      if (m_db == nullptr)
         return;
      // A table left by an earlier test would keep its rows, and the fixed ids used below would
      // then clash with its primary key.
      DBQuery(m_db, L"DROP TABLE IF EXISTS bind_test");
      // The type of the binary column differs between backends, so it is filled in from the test
      // parameter. The u32 column is a bigint because 4294967295 does not fit a signed 32-bit
      // integer.
      exec(String::format(L"CREATE TABLE bind_test (id integer PRIMARY KEY, i32 integer, u32 bigint, i64 bigint, dbl double precision, "
                          L"short_text varchar(255), long_text text, data %ls)",
                          BinaryType(GetParam())));
   }

   // Reads one row by id. The id itself is not selected, so field indexes start at i32 = 0 and run
   // to short_text = 4, long_text = 5 and data = 6. The caller frees the result, which has to
   // outlive the statement freed here. The check is an EXPECT because GoogleTest's ASSERT macros
   // cannot be used in a function that returns a value.
   db_result_t *selectRow(int id)
   {
      db_statement_t *stmt = DBPrepare(m_db, L"SELECT i32,u32,i64,dbl,short_text,long_text,data FROM bind_test WHERE id=?");
      EXPECT_NE(stmt, nullptr);
      DBBind(stmt, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(id));
      db_result_t *result = DBSelectPrepared(stmt);
      DBFreeStatement(stmt);
      return result;
   }
};

// Holds characters that take two, three and four bytes in UTF-8, plus quotes and a backslash,
// which would change meaning if the value were pasted into SQL without escaping.
static const wchar_t NON_ASCII_TEXT[] = L"Gr\u00fc\u00dfe \u2014 \u65e5\u672c\u8a9e \U0001F600 'quoted' \\back";
// With zero bytes among the data, a length found by looking for a terminator would be wrong; the
// size has to travel with the pointer.
static const unsigned char BINARY_VALUE[] = {0x00, 0x01, 0x00, 0xFF, 0x5C, 0x78, 0x00};

TEST_P(StatementTest, EveryBindTypeRoundTrips)
{
   // Both ways of preparing have to store the same values. Each pass empties the table first, so
   // that id 1 can be inserted again.
   for (bool reuse : {false, true})
   {
      SCOPED_TRACE(reuse ? "server-side prepared" : "one-shot");
      exec(L"DELETE FROM bind_test");
      db_statement_t *stmt = DBPrepare(m_db, L"INSERT INTO bind_test (id,i32,u32,i64,dbl,short_text,long_text,data) VALUES (?,?,?,?,?,?,?,?)", reuse);
      ASSERT_NE(stmt, nullptr);
      DBBind(stmt, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(1));
      // The smallest 32-bit integer is written as a subtraction because 2147483648 alone does not
      // fit an int.
      DBBind(stmt, 2, DB_SQLTYPE_INTEGER, static_cast<int32_t>(-2147483647 - 1));
      // The largest unsigned 32-bit value: handled as a signed 32-bit number on the way, it would
      // turn into -1.
      DBBind(stmt, 3, DB_SQLTYPE_BIGINT, static_cast<uint32_t>(4294967295u));
      // The magnitude is 2^53 + 1, the first whole number a double cannot hold; a detour through a
      // double would bring back -9007199254740992.
      DBBind(stmt, 4, DB_SQLTYPE_BIGINT, static_cast<int64_t>(-9007199254740993LL));
      DBBind(stmt, 5, DB_SQLTYPE_DOUBLE, 3.141592653589793);
      DBBind(stmt, 6, DB_SQLTYPE_VARCHAR, NON_ASCII_TEXT, DB_BIND_STATIC);
      DBBind(stmt, 7, DB_SQLTYPE_TEXT, DB_CTYPE_UTF8_STRING, const_cast<char *>("utf8 \xc3\xa9t\xc3\xa9"), DB_BIND_STATIC);
      DBBind(stmt, 8, DB_SQLTYPE_TEXT, BINARY_VALUE, sizeof(BINARY_VALUE), DB_BIND_STATIC);
      ASSERT_TRUE(DBExecute(stmt));
      DBFreeStatement(stmt);

      db_result_t *result = selectRow(1);
      ASSERT_NE(result, nullptr);
      ASSERT_EQ(DBGetNumRows(result), 1);
      EXPECT_EQ(DBGetFieldInt32(result, 0, 0), -2147483647 - 1);
      EXPECT_EQ(DBGetFieldUInt32(result, 0, 1), 4294967295u);
      EXPECT_EQ(DBGetFieldInt64(result, 0, 2), -9007199254740993LL);
      EXPECT_DOUBLE_EQ(DBGetFieldDouble(result, 0, 3), 3.141592653589793);
      wchar_t text[128];
      EXPECT_STREQ(DBGetField(result, 0, 4, text, 128), NON_ASCII_TEXT);
      char utf8[64];
      EXPECT_STREQ(DBGetFieldUTF8(result, 0, 5, utf8, 64), "utf8 \xc3\xa9t\xc3\xa9");
      unsigned char bytes[16];
      // The length must be right before the comparison below, which reads that many bytes from a
      // buffer that was not initialised.
      ASSERT_EQ(DBGetFieldBinary(result, 0, 6, bytes, sizeof(bytes)), static_cast<ssize_t>(sizeof(BINARY_VALUE)));
      EXPECT_EQ(memcmp(bytes, BINARY_VALUE, sizeof(BINARY_VALUE)), 0);
      DBFreeResult(result);
   }
}

TEST_P(StatementTest, BufferModesKeepTheBoundValue)
{
   db_statement_t *stmt = DBPrepare(m_db, L"INSERT INTO bind_test (id,short_text,long_text) VALUES (?,?,?)", true);
   ASSERT_NE(stmt, nullptr);
   wchar_t changing[16] = L"original";
   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(1));
   // A transient value is copied when it is bound, so overwriting the buffer before the execution
   // must not reach the row.
   DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, changing, DB_BIND_TRANSIENT);
   // A dynamic value passes to the statement, which releases it; the test keeps no pointer and
   // must not free it.
   DBBind(stmt, 3, DB_SQLTYPE_TEXT, MemCopyStringW(L"handed over"), DB_BIND_DYNAMIC);
   wcscpy(changing, L"changed");
   ASSERT_TRUE(DBExecute(stmt));

   // Rebinding releases the handed-over value and takes the new one.
   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(2));
   DBBind(stmt, 3, DB_SQLTYPE_TEXT, MemCopyStringW(L"second"), DB_BIND_DYNAMIC);
   ASSERT_TRUE(DBExecute(stmt));
   DBFreeStatement(stmt);

   db_result_t *result = DBSelect(m_db, L"SELECT short_text,long_text FROM bind_test ORDER BY id");
   ASSERT_NE(result, nullptr);
   ASSERT_EQ(DBGetNumRows(result), 2);
   EXPECT_EQ(DBGetFieldAsString(result, 0, 0), String(L"original"));
   EXPECT_EQ(DBGetFieldAsString(result, 0, 1), String(L"handed over"));
   EXPECT_EQ(DBGetFieldAsString(result, 1, 1), String(L"second"));
   DBFreeResult(result);
}

TEST_P(StatementTest, NullValuesAndUnboundParameters)
{
   // Parameter 3, for i32, is deliberately left without a bind and has to be stored as NULL, just
   // like the null pointers bound at 2 and 4.
   db_statement_t *stmt = DBPrepare(m_db, L"INSERT INTO bind_test (id,short_text,i32,data) VALUES (?,?,?,?)");
   ASSERT_NE(stmt, nullptr);
   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(7));
   DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, static_cast<const wchar_t *>(nullptr), DB_BIND_STATIC);
   DBBind(stmt, 4, DB_SQLTYPE_TEXT, static_cast<const void *>(nullptr), 0, DB_BIND_STATIC);
   ASSERT_TRUE(DBExecute(stmt));
   DBFreeStatement(stmt);

   db_result_t *result = selectRow(7);
   ASSERT_NE(result, nullptr);
   // The buffer starts with other text, so a read that left it untouched would show.
   wchar_t text[8] = L"garbage";
   EXPECT_TRUE(DBIsNull(result, 0, 4));
   // In a caller's buffer NULL looks like an empty string, so DBIsNull is needed to tell them
   // apart; without a buffer, the read gives a null pointer instead.
   EXPECT_STREQ(DBGetField(result, 0, 4, text, 8), L"");
   EXPECT_EQ(DBGetField(result, 0, 4, nullptr, 0), nullptr);
   EXPECT_TRUE(DBIsNull(result, 0, 0));
   EXPECT_EQ(DBGetFieldInt32(result, 0, 0), 0);
   // A NULL binary field gives -1, which keeps it apart from a value of length 0.
   EXPECT_EQ(DBGetFieldBinary(result, 0, 6, nullptr, 0), -1);
   DBFreeResult(result);
}

TEST_P(StatementTest, FieldReadsTruncateOrCopy)
{
   db_statement_t *stmt = DBPrepare(m_db, L"INSERT INTO bind_test (id,short_text) VALUES (1,?)");
   ASSERT_NE(stmt, nullptr);
   DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, L"\u00e9\u00e9\u00e9abc", DB_BIND_STATIC);
   ASSERT_TRUE(DBExecute(stmt));
   DBFreeStatement(stmt);

   db_result_t *result = DBSelect(m_db, L"SELECT short_text FROM bind_test");
   ASSERT_NE(result, nullptr);
   // Room for two characters and the terminator, so the six-character value is cut to its first
   // two.
   wchar_t wide[3];
   EXPECT_STREQ(DBGetField(result, 0, 0, wide, 3), L"\u00e9\u00e9");
   // Four bytes hold one two-byte character and a half; the half is dropped.
   char utf8[4];
   EXPECT_STREQ(DBGetFieldUTF8(result, 0, 0, utf8, 4), "\xc3\xa9");
   // Without a buffer the whole value comes back in newly allocated memory, which the caller
   // releases with MemFree.
   wchar_t *copy = DBGetField(result, 0, 0, nullptr, 0);
   EXPECT_STREQ(copy, L"\u00e9\u00e9\u00e9abc");
   MemFree(copy);
   EXPECT_EQ(DBGetField(result, 5, 0, nullptr, 0), nullptr) << "row out of range reads as NULL";
   DBFreeResult(result);
}

TEST_P(StatementTest, UnbufferedResultsFetchRowByRow)
{
   db_statement_t *stmt = DBPrepare(m_db, L"INSERT INTO bind_test (id,short_text,data) VALUES (?,?,?)", true);
   ASSERT_NE(stmt, nullptr);
   ASSERT_TRUE(DBBegin(m_db));
   for (int32_t i = 1; i <= 50; i++)
   {
      DBBind(stmt, 1, DB_SQLTYPE_INTEGER, i);
      // The integer is bound by address and stored as text. A static bind relies on the variable
      // staying alive and unchanged until the execution, which here comes before the loop
      // increments i.
      DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, DB_CTYPE_INT32, &i, DB_BIND_STATIC);
      DBBind(stmt, 3, DB_SQLTYPE_TEXT, BINARY_VALUE, sizeof(BINARY_VALUE), DB_BIND_STATIC);
      ASSERT_TRUE(DBExecute(stmt));
   }
   ASSERT_TRUE(DBCommit(m_db));
   DBFreeStatement(stmt);

   db_unbuffered_result_t *result = DBSelectUnbuffered(m_db, L"SELECT id,short_text,data FROM bind_test ORDER BY id");
   ASSERT_NE(result, nullptr);
   ASSERT_EQ(DBGetColumnCount(result), 3);
   wchar_t name[32];
   ASSERT_TRUE(DBGetColumnName(result, 1, name, 32));
   EXPECT_STREQ(name, L"short_text");
   int rows = 0;
   while (DBFetch(result))
   {
      rows++;
      // Ids were stored as 1 to 50 and are read in that order, so the id must equal the number of
      // rows fetched so far.
      EXPECT_EQ(DBGetFieldInt32(result, 0), rows);
      wchar_t text[16];
      EXPECT_EQ(wcstol(DBGetField(result, 1, text, 16), nullptr, 10), rows);
      unsigned char bytes[16];
      EXPECT_EQ(DBGetFieldBinary(result, 2, bytes, sizeof(bytes)), static_cast<ssize_t>(sizeof(BINARY_VALUE)));
   }
   EXPECT_EQ(rows, 50);
   DBFreeResult(result);

   // Abandoning a result half-way leaves the connection usable.
   result = DBSelectUnbuffered(m_db, L"SELECT id FROM bind_test ORDER BY id");
   ASSERT_NE(result, nullptr);
   ASSERT_TRUE(DBFetch(result));
   DBFreeResult(result);
   EXPECT_EQ(count(L"SELECT count(*) FROM bind_test"), 50);

   stmt = DBPrepare(m_db, L"SELECT id FROM bind_test WHERE id>? ORDER BY id");
   ASSERT_NE(stmt, nullptr);
   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(45));
   result = DBSelectPreparedUnbuffered(stmt);
   ASSERT_NE(result, nullptr);
   rows = 0;
   while (DBFetch(result))
      rows++;
   // Of the ids 1 to 50, those above 45 are 46 to 50.
   EXPECT_EQ(rows, 5);
   DBFreeResult(result);
   // The statement goes after its unbuffered result, whose rows were still being fetched from the
   // statement's run.
   DBFreeStatement(stmt);
}

TEST_P(StatementTest, PlaceholderInsideQuotedTextIsText)
{
   // Only the first question mark is a parameter. Were the quoted one counted too, it would be a
   // second parameter with no value, or the stored text would change.
   db_statement_t *stmt = DBPrepare(m_db, L"INSERT INTO bind_test (id,short_text) VALUES (?, 'what?')", true);
   ASSERT_NE(stmt, nullptr);
   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(3));
   ASSERT_TRUE(DBExecute(stmt));
   DBFreeStatement(stmt);
   EXPECT_EQ(count(L"SELECT count(*) FROM bind_test WHERE short_text='what?'"), 1);
}

TEST_P(StatementTest, ACachedStatementIsTheConnectionsAndStartsUnboundEachTime)
{
   const wchar_t *insert = L"INSERT INTO bind_test (id,short_text) VALUES (?,?)";
   db_statement_t *stmt = DBPrepareCached(m_db, insert);
   ASSERT_NE(stmt, nullptr);
   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(1));
   DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, L"first", DB_BIND_STATIC);
   ASSERT_TRUE(DBExecute(stmt));
   DBFreeStatement(stmt);

   db_statement_t *again = DBPrepareCached(m_db, insert);
   // Freeing a cached statement hands it back rather than ending it: the same SQL gives the same
   // pointer.
   EXPECT_EQ(again, stmt);
   // Parameter 2 is left out on purpose. If the text from the first run were still bound, the row
   // would hold "first" and the NULL count below would be 0.
   DBBind(again, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(2));
   ASSERT_TRUE(DBExecute(again));
   DBFreeStatement(again);
   EXPECT_EQ(count(L"SELECT count(*) FROM bind_test WHERE id=2 AND short_text IS NULL"), 1);

   EXPECT_NE(DBPrepareCached(m_db, L"DELETE FROM bind_test WHERE id=?"), stmt);
   EXPECT_EQ(DBPrepareCached(m_db, L"INSERT INTO nowhere (id) VALUES (?)"), nullptr);
}

// Keys of two families never meet, even with the same shape; a statement
// kept under a key is found again unbound and is not the one kept by text.
TEST_P(StatementTest, AKeptStatementIsFoundByItsKeyWithinItsFamily)
{
   // A family is told by the address of its variable, not by the value: both hold 0, yet two
   // objects have two addresses.
   static const char inserts = 0, deletes = 0;
   const wchar_t *insert = L"INSERT INTO bind_test (id,short_text) VALUES (?,?)";
   DBStatementKey insertKey{&inserts, 7}, deleteKey{&deletes, 7};
   // A lookup by key prepares nothing, so before the first preparation it finds nothing.
   EXPECT_EQ(DBFindCachedStatement(m_db, insertKey), nullptr);
   db_statement_t *stmt = DBPrepareCached(m_db, insertKey, insert);
   ASSERT_NE(stmt, nullptr);
   // The same SQL kept by text is a separate statement, so binding one leaves the other alone.
   EXPECT_NE(stmt, DBPrepareCached(m_db, insert));
   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(1));
   DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, L"first", DB_BIND_STATIC);
   ASSERT_TRUE(DBExecute(stmt));
   DBFreeStatement(stmt);

   EXPECT_EQ(DBFindCachedStatement(m_db, deleteKey), nullptr);
   EXPECT_EQ(DBFindCachedStatement(m_db, DBStatementKey{&inserts, 8}), nullptr);
   db_statement_t *again = DBFindCachedStatement(m_db, insertKey);
   EXPECT_EQ(again, stmt);
   DBBind(again, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(2));
   ASSERT_TRUE(DBExecute(again));
   EXPECT_EQ(count(L"SELECT count(*) FROM bind_test WHERE id=2 AND short_text IS NULL"), 1);

   db_statement_t *remove = DBPrepareCached(m_db, deleteKey, L"DELETE FROM bind_test WHERE id=?");
   ASSERT_NE(remove, nullptr);
   EXPECT_NE(remove, stmt);
   EXPECT_EQ(DBFindCachedStatement(m_db, deleteKey), remove);
   EXPECT_EQ(DBPrepareCached(m_db, DBStatementKey{&deletes, 8}, L"DELETE FROM nowhere WHERE id=?"), nullptr);
   EXPECT_EQ(DBFindCachedStatement(m_db, DBStatementKey{&deletes, 8}), nullptr) << "a failed preparation is not kept";
}

// The StatementTest cases further down run on these backends too: GoogleTest expands parameterised
// suites when the program starts, not where the instantiation stands.
INSTANTIATE_FOR_ALL_BACKENDS(StatementTest);

// A prepared statement's integers reach columns and comparisons of every
// kind with their value, whether run at once or in a pipeline (where the
// first run comes before the server has described the parameters), and a
// value too wide for its column is refused, never cut down.
TEST_P(StatementTest, IntegersKeepTheirValueWhateverTheParameterIsTakenAs)
{
   exec(L"DROP TABLE IF EXISTS int_bind_test");
   exec(L"CREATE TABLE int_bind_test (id integer PRIMARY KEY, i16 smallint, i64 bigint, num numeric(20,0), txt varchar(32))");
   const wchar_t *insert = L"INSERT INTO int_bind_test (id,i16,i64,num,txt) VALUES (?,?,?,?,?)";
   const int64_t wide = INT64_C(-9007199254740993);
   // Inserts one row through the same cached statement, directly or in a pipeline. For id 1 it
   // binds i64 = -9007199254740994 and txt = -1, so each row has values of its own, while i16
   // stays at the lowest smallint.
   auto run = [&](int id, bool pipelined)
   {
      db_statement_t *stmt = DBPrepareCached(m_db, insert);
      EXPECT_NE(stmt, nullptr);
      DBBind(stmt, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(id));
      DBBind(stmt, 2, DB_SQLTYPE_INTEGER, static_cast<int32_t>(-32768));
      DBBind(stmt, 3, DB_SQLTYPE_BIGINT, wide - id);
      DBBind(stmt, 4, DB_SQLTYPE_BIGINT, wide);
      DBBind(stmt, 5, DB_SQLTYPE_INTEGER, static_cast<int32_t>(-id));
      return pipelined ? DBExecutePipelined(stmt, nullptr) : DBExecute(stmt);
   };
   // Both runs are queued before the pipeline is ended, and its end is checked as well as each
   // run's own return value.
   ASSERT_TRUE(run(1, true) && run(2, true));
   ASSERT_TRUE(DBEndPipeline(m_db, nullptr));
   // The statement switches from pipeline to direct run and back, so neither way may leave it in a
   // state that spoils the other.
   ASSERT_TRUE(run(3, false) && run(4, true) && DBEndPipeline(m_db, nullptr));
   for (int id = 1; id <= 4; id++)
   {
      SCOPED_TRACE(id);
      // The comparison is done in SQL, so a fault in reading fields back cannot hide or cause a
      // difference.
      EXPECT_EQ(count(String::format(L"SELECT count(*) FROM int_bind_test WHERE id=%d AND i16=-32768 AND i64=%lld AND txt='%d' AND "
                                     L"num=-9007199254740993",
                                     id, static_cast<long long>(wide - id), -id)),
                1);
   }

   // Here an integer is compared with a text column: -3 must match the text '-3', which only the
   // row with id 3 holds.
   db_statement_t *byText = DBPrepare(m_db, L"SELECT count(*) FROM int_bind_test WHERE txt=?", true);
   ASSERT_NE(byText, nullptr);
   DBBind(byText, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(-3));
   db_result_t *found = DBSelectPrepared(byText);
   ASSERT_NE(found, nullptr);
   EXPECT_EQ(DBGetFieldInt32(found, 0, 0), 1);
   DBFreeResult(found);
   DBFreeStatement(byText);

   // The rest needs a server that enforces column widths; SQLite would store these values in its
   // integer columns as they are.
   if (!isPostgres())
      return;
   db_statement_t *tooWide = DBPrepare(m_db, L"INSERT INTO int_bind_test (id,i16) VALUES (?,?)", true);
   ASSERT_NE(tooWide, nullptr);
   // Each row has one value that would look valid if cut down: 4294967301 is 2^32 + 5 and would
   // become 5, and 65537 is 2^16 + 1 and would become 1.
   const int64_t values[][2] = {{INT64_C(4294967301), 1}, {5, 65537}};
   for (const auto &row : values)
   {
      DBBind(tooWide, 1, DB_SQLTYPE_BIGINT, row[0]);
      DBBind(tooWide, 2, DB_SQLTYPE_BIGINT, row[1]);
      EXPECT_FALSE(DBExecute(tooWide)) << row[0] << "," << row[1];
   }
   DBFreeStatement(tooWide);
   EXPECT_EQ(count(L"SELECT count(*) FROM int_bind_test"), 4);
}

TEST_P(StatementTest, ACountedExecutionGivesTheRowsItChanged)
{
   exec(L"INSERT INTO bind_test (id,i32) VALUES (1,0)");
   exec(L"INSERT INTO bind_test (id,i32) VALUES (2,0)");
   struct Case
   {
      const wchar_t *sql;
      bool reuse;
      int64_t rows;
   };
   // The cases run in order on one table. The second update sets a value the row already has and
   // still counts 1, so rows matched are what is counted. The last case leaves id 5 behind for the
   // failing insert below.
   const Case cases[] = {
       {L"UPDATE bind_test SET i32=1", false, 2},           {L"UPDATE bind_test SET i32=1 WHERE id=2", true, 1},
       {L"UPDATE bind_test SET i32=1 WHERE id=3", false, 0}, {L"DELETE FROM bind_test WHERE id=3", true, 0},
       {L"DELETE FROM bind_test WHERE id=1", false, 1},       {L"INSERT INTO bind_test (id) VALUES (5)", true, 1},
   };
   for (const Case &c : cases)
   {
      db_statement_t *stmt = DBPrepare(m_db, c.sql, c.reuse);
      ASSERT_NE(stmt, nullptr) << c.sql;
      // Starts at a count no execution gives, so a count that was not written would show.
      int64_t rows = -1;
      EXPECT_TRUE(DBExecuteCounted(stmt, &rows)) << c.sql;
      EXPECT_EQ(rows, c.rows) << c.sql;
      DBFreeStatement(stmt);
   }
   db_statement_t *failing = DBPrepare(m_db, L"INSERT INTO bind_test (id) VALUES (5)");
   ASSERT_NE(failing, nullptr);
   int64_t rows = -1;
   EXPECT_FALSE(DBExecuteCounted(failing, &rows)) << "a duplicate key";
   EXPECT_EQ(rows, 0) << "a failed execution changed nothing";
   DBFreeStatement(failing);
}

// Past the positions a bind-only statement starts with, so that the texts
// bound first have moved when the digest reads them.
TEST(BoundValuesDigest, TellsValuesAndPositionsApart)
{
   // Gives the digest of a statement with the given number of texts bound, where only the first
   // text is chosen by the caller. Transient binds are needed because each formatted string is
   // gone once its bind call ends.
   auto texts = [](const wchar_t *first, int count)
   {
      return DBDigestOfBinding(
          [first, count](db_statement_t *stmt)
          {
             DBBind(stmt, 1, DB_SQLTYPE_VARCHAR, first, DB_BIND_TRANSIENT);
             for (int pos = 2; pos <= count; pos++)
                DBBind(stmt, pos, DB_SQLTYPE_VARCHAR, String::format(L"text %d", pos).cstr(), DB_BIND_TRANSIENT);
          },
          DB_DIGEST_START);
   };
   // Gives the digest of a single value bound at the given position; at position 2, position 1
   // stays unbound.
   auto one = [](int pos, const std::function<void(db_statement_t *, int)> &bind)
   { return DBDigestOfBinding([pos, &bind](db_statement_t *stmt) { bind(stmt, pos); }, DB_DIGEST_START); };
   auto integer = [](db_statement_t *stmt, int pos) { DBBind(stmt, pos, DB_SQLTYPE_INTEGER, static_cast<int32_t>(5)); };
   auto text = [](db_statement_t *stmt, int pos) { DBBind(stmt, pos, DB_SQLTYPE_VARCHAR, L"5", DB_BIND_STATIC); };
   auto empty = [](db_statement_t *stmt, int pos) { DBBind(stmt, pos, DB_SQLTYPE_VARCHAR, L"", DB_BIND_STATIC); };
   auto null = [](db_statement_t *stmt, int pos) { DBBind(stmt, pos, DB_SQLTYPE_VARCHAR, nullptr, DB_BIND_STATIC); };

   // The two calls bind separate copies of the same texts, so the digest has to follow the
   // contents, not the addresses.
   EXPECT_EQ(texts(L"first", 200), texts(L"first", 200));
   EXPECT_NE(texts(L"first", 200), texts(L"other", 200)) << "the first text after the statement grew";
   EXPECT_NE(texts(L"first", 200), texts(L"first", 199));
   EXPECT_NE(one(1, integer), one(2, integer)) << "the same value at another position";
   EXPECT_NE(one(1, integer), one(1, text)) << "a number and its text";
   // An empty text and a NULL both carry no characters, yet they are different values to the
   // database.
   EXPECT_NE(one(1, empty), one(1, null));
}
