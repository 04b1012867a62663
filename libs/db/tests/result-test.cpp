// Reading results: every value reader on buffered and unbuffered results, bound types read back
// equal, NULL kept apart from empty, and number cells read as their text would be.
#include "db-test-backend.h"
#include <functional>

// Each case stores one text (null stores NULL) and reads it back with one
// value reader; the expectation is the value's text form, empty for "none".
struct ValueReaderCase
{
   const char *reader;
   const wchar_t *stored;
   const wchar_t *expected;
};

// A text that is no valid GUID, address or MAC expects the empty string, while the number readers
// expect 0. Numbers are read from the front as far as they go: "4 kB" gives 4, and "12.7" read as
// int64 gives 12. Values too large stop at the limit of the type: 99999999999999999999 gives
// 9223372036854775807, and 1e999 gives inf.
static const ValueReaderCase VALUE_READER_CASES[] = {
    {"guid", L"6ba7b810-9dad-11d1-80b4-00c04fd430c8", L"6ba7b810-9dad-11d1-80b4-00c04fd430c8"},
    {"guid", L"6BA7B810-9DAD-11D1-80B4-00C04FD430C8", L"6ba7b810-9dad-11d1-80b4-00c04fd430c8"},
    {"guid", L"6ba7b810-9dad-11d1-80b4", L""},
    {"guid", L"", L""},
    {"guid", nullptr, L""},
    {"inet", L"10.1.2.3", L"10.1.2.3"},
    {"inet", L"2001:db8::1", L"2001:db8::1"},
    {"inet", L"10.1.2.300", L""},
    {"inet", L"", L""},
    {"inet", nullptr, L""},
    {"mac", L"00:1A:2B:3C:4D:5E", L"00:1A:2B:3C:4D:5E"},
    {"mac", L"001a2b3c4d5e", L"00:1A:2B:3C:4D:5E"},
    {"mac", L"00:1A:2B", L""},
    {"mac", nullptr, L""},
    {"double", L"0.30000000000000004", L"0.30000000000000004"},
    {"double", L"-1.5e-3", L"-0.0015"},
    {"double", L" 2.5", L"2.5"},
    {"double", L"+3", L"3"},
    {"double", L"4 kB", L"4"},
    {"double", L"0x10", L"16"},
    {"double", L"1e999", L"inf"},
    {"double", L"abc", L"0"},
    {"double", nullptr, L"0"},
    {"int64", L"-9223372036854775808", L"-9223372036854775808"},
    {"int64", L" +42", L"42"},
    {"int64", L"12.7", L"12"},
    {"int64", L"99999999999999999999", L"9223372036854775807"},
    {"int64", L"abc", L"0"},
    {"int64", nullptr, L"0"},
};

// Seventeen significant digits tell any two doubles apart, so 0.30000000000000004 does not shrink
// to 0.3. The price is that 12.7 prints as 12.699999999999999, and the expected texts are written
// that way.
static String DoubleText(double value)
{
   return String::format(L"%.17g", value);
}

// A null GUID becomes the empty string, the case table's form for "none".
static String GuidText(const uuid &value)
{
   return value.isNull() ? String() : value.toString();
}

// The reader's name picks the function by comparing strings. A name that matches no branch ends at
// the MAC reader, so a new kind of reader needs a branch both here and in ReadUnbuffered.
static String ReadBuffered(const char *reader, db_result_t *result, int row)
{
   if (strcmp(reader, "guid") == 0)
      return GuidText(DBGetFieldGUID(result, row, 0));
   if (strcmp(reader, "inet") == 0)
      return DBGetFieldInetAddr(result, row, 0).toString();
   if (strcmp(reader, "double") == 0)
      return DoubleText(DBGetFieldDouble(result, row, 0));
   if (strcmp(reader, "int64") == 0)
      return String::format(L"%lld", static_cast<long long>(DBGetFieldInt64(result, row, 0)));
   return DBGetFieldMacAddr(result, row, 0).toString();
}

// Reads column 0 of the row that the last DBFetch made current, hence no row argument. The names
// must lead to the same value types as in ReadBuffered, because one expected text serves both.
static String ReadUnbuffered(const char *reader, db_unbuffered_result_t *result)
{
   if (strcmp(reader, "guid") == 0)
      return GuidText(DBGetFieldGUID(result, 0));
   if (strcmp(reader, "inet") == 0)
      return DBGetFieldInetAddr(result, 0).toString();
   if (strcmp(reader, "double") == 0)
      return DoubleText(DBGetFieldDouble(result, 0));
   if (strcmp(reader, "int64") == 0)
      return String::format(L"%lld", static_cast<long long>(DBGetFieldInt64(result, 0)));
   return DBGetFieldMacAddr(result, 0).toString();
}

class ResultTest : public DatabaseTest
{
 protected:
   void SetUp() override
   {
      DatabaseTest::SetUp();
      if (m_db == nullptr)
         return;
      DBQuery(m_db, L"DROP TABLE IF EXISTS value_test");
      exec(L"CREATE TABLE value_test (id integer PRIMARY KEY, txt varchar(64))");
   }

   // A null text stores NULL. Binding and executing both happen within this call, so the caller's
   // text stays valid for as long as the statement needs it.
   void insert(int id, const wchar_t *text)
   {
      db_statement_t *stmt = DBPrepare(m_db, L"INSERT INTO value_test (id,txt) VALUES (?,?)");
      ASSERT_NE(stmt, nullptr);
      DBBind(stmt, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(id));
      DBBind(stmt, 2, DB_SQLTYPE_VARCHAR, text, DB_BIND_STATIC);
      ASSERT_TRUE(DBExecute(stmt));
      DBFreeStatement(stmt);
   }
};

TEST_P(ResultTest, ValueReadersParseStoredTextInBothResultKinds)
{
   // The index of the case is the row's id, so ORDER BY id returns the rows in case order and row
   // i belongs to case i.
   for (size_t i = 0; i < countof(VALUE_READER_CASES); i++)
      insert(static_cast<int>(i), VALUE_READER_CASES[i].stored);

   db_result_t *buffered = DBSelect(m_db, L"SELECT txt FROM value_test ORDER BY id");
   ASSERT_NE(buffered, nullptr);
   // Checked before any cell is read: with a row missing, later cases would be compared with the
   // wrong texts.
   ASSERT_EQ(DBGetNumRows(buffered), static_cast<int>(countof(VALUE_READER_CASES)));
   for (size_t i = 0; i < countof(VALUE_READER_CASES); i++)
   {
      const ValueReaderCase &c = VALUE_READER_CASES[i];
      SCOPED_TRACE(std::string(c.reader) + " of " + ((c.stored != nullptr) ? Narrow(c.stored) : "NULL"));
      EXPECT_STREQ(ReadBuffered(c.reader, buffered, static_cast<int>(i)).cstr(), c.expected);
   }
   DBFreeResult(buffered);

   db_unbuffered_result_t *unbuffered = DBSelectUnbuffered(m_db, L"SELECT txt FROM value_test ORDER BY id");
   ASSERT_NE(unbuffered, nullptr);
   for (const ValueReaderCase &c : VALUE_READER_CASES)
   {
      SCOPED_TRACE(std::string(c.reader) + " of " + ((c.stored != nullptr) ? Narrow(c.stored) : "NULL") + ", unbuffered");
      // An unbuffered result moves forward one row per fetch, so the loop must take the cases in
      // id order. The fetch after the loop has to fail, which shows that no row is left over.
      ASSERT_TRUE(DBFetch(unbuffered));
      EXPECT_STREQ(ReadUnbuffered(c.reader, unbuffered).cstr(), c.expected);
   }
   EXPECT_FALSE(DBFetch(unbuffered));
   DBFreeResult(unbuffered);
}

TEST_P(ResultTest, BoundValueTypesReadBackEqual)
{
   uuid guid = uuid::generate();
   InetAddress v4 = InetAddress::parse(L"192.168.10.20");
   InetAddress v6 = InetAddress::parse(L"fe80::1:2");
   MacAddress mac = MacAddress::parse("0A:0B:0C:0D:0E:0F");
   db_statement_t *stmt = DBPrepare(m_db, L"INSERT INTO value_test (id,txt) VALUES (?,?)", true);
   ASSERT_NE(stmt, nullptr);
   // Each entry binds another value to the same statement and the same text column. The GUID and
   // the MAC address go through the overloads of their own types, and the two IP addresses share
   // one. The lambdas hold stmt and the values by reference, so they must run before
   // DBFreeStatement.
   std::function<void(int)> binders[] = {
       [&](int pos) { DBBind(stmt, pos, DB_SQLTYPE_VARCHAR, guid); },
       [&](int pos) { DBBind(stmt, pos, DB_SQLTYPE_VARCHAR, v4); },
       [&](int pos) { DBBind(stmt, pos, DB_SQLTYPE_VARCHAR, v6); },
       [&](int pos) { DBBind(stmt, pos, DB_SQLTYPE_VARCHAR, mac); },
   };
   for (int i = 0; i < static_cast<int>(countof(binders)); i++)
   {
      DBBind(stmt, 1, DB_SQLTYPE_INTEGER, static_cast<int32_t>(i));
      binders[i](2);
      ASSERT_TRUE(DBExecute(stmt)) << "row " << i;
   }
   DBFreeStatement(stmt);

   db_result_t *result = DBSelect(m_db, L"SELECT txt FROM value_test ORDER BY id");
   ASSERT_NE(result, nullptr);
   ASSERT_EQ(DBGetNumRows(result), 4);
   // Row numbers follow the order of the binders, since the loop index was bound as the id.
   EXPECT_EQ(DBGetFieldGUID(result, 0, 0), guid);
   EXPECT_EQ(DBGetFieldInetAddr(result, 1, 0), v4);
   EXPECT_EQ(DBGetFieldInetAddr(result, 2, 0), v6);
   EXPECT_EQ(DBGetFieldMacAddr(result, 3, 0), mac);
   DBFreeResult(result);
}

TEST_P(ResultTest, SharedStringReaderKeepsNullApartFromEmpty)
{
   insert(1, L"shared \u00e9t\u00e9");
   insert(2, L"");
   insert(3, nullptr);
   db_result_t *result = DBSelect(m_db, L"SELECT txt FROM value_test ORDER BY id");
   ASSERT_NE(result, nullptr);
   SharedString text = DBGetFieldAsSharedString(result, 0, 0);
   SharedString empty = DBGetFieldAsSharedString(result, 1, 0);
   SharedString null = DBGetFieldAsSharedString(result, 2, 0);
   DBFreeResult(result);
   EXPECT_STREQ(text.cstr(), L"shared \u00e9t\u00e9") << "the value outlives its result";
   // Both the second and the third string have no characters; isNull() is what tells the stored
   // empty text from NULL.
   EXPECT_FALSE(empty.isNull());
   EXPECT_TRUE(empty.isEmpty());
   EXPECT_TRUE(null.isNull());
}

// The view is the cell's own text: NULL apart from empty, a number cell as
// its text, a cell out of range as NULL.
TEST_P(ResultTest, UTF8ViewGivesTheCellTextWithoutACopy)
{
   insert(1, L"view \u00e9t\u00e9 \U0001F600");
   insert(2, L"");
   insert(3, nullptr);
   db_result_t *result = DBSelect(m_db, L"SELECT txt,id FROM value_test ORDER BY id");
   ASSERT_NE(result, nullptr);
   // U+00E9 takes two bytes in UTF-8 (C3 A9) and U+1F600 takes four (F0 9F 98 80), so a character
   // beyond 16 bits is covered too.
   EXPECT_STREQ(DBGetFieldUTF8View(result, 0, 0), "view \xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80");
   EXPECT_STREQ(DBGetFieldUTF8View(result, 1, 0), "");
   EXPECT_EQ(DBGetFieldUTF8View(result, 2, 0), nullptr);
   // Column 1 is the integer id, so this asks for the text of a number cell. The result has
   // columns 0 to 1 and rows 0 to 2, which makes column 2 and row 3 below the first ones out of
   // range.
   EXPECT_STREQ(DBGetFieldUTF8View(result, 2, 1), "3");
   EXPECT_EQ(DBGetFieldUTF8View(result, 0, 2), nullptr);
   EXPECT_EQ(DBGetFieldUTF8View(result, 3, 0), nullptr);
   // EXPECT_EQ on two char pointers compares addresses, not characters, so equal text in two
   // separate buffers would fail here.
   EXPECT_EQ(DBGetFieldUTF8View(result, 0, 0), DBGetFieldUTF8View(result, 0, 0)) << "the driver's own text, not a copy";
   DBFreeResult(result);
}

// Each case is one selected cell read with every number reader and as text;
// a number cell reads as its text would, whether the engine keeps the cell
// typed or as text. The SQLite-only cases print differently elsewhere.
struct NumberCellCase
{
   const wchar_t *expression;
   bool sqliteOnly;
   const char *int32, *uint32, *int64, *uint64, *real, *text; // text "NULL" for a NULL cell
};

// The 32-bit readers keep the low 32 bits: 4294967297 is 2^32 + 1 and gives 1, while
// 9223372036854775807 has all low bits set and gives -1 or 4294967295. Unsigned readers wrap
// negatives: -5 becomes 2^32 - 5 = 4294967291. Fractions are cut towards zero, so -1.5 gives -1.
// 1e20 gives 1 as an integer because its text is "1e+20" and integer parsing stops at the "e".
static const NumberCellCase NUMBER_CELL_CASES[] = {
    {L"9223372036854775807", false, "-1", "4294967295", "9223372036854775807", "9223372036854775807", "9.2233720368547758e+18",
     "9223372036854775807"},
    {L"-5", false, "-5", "4294967291", "-5", "18446744073709551611", "-5", "-5"},
    {L"4294967297", false, "1", "1", "4294967297", "4294967297", "4294967297", "4294967297"},
    {L"CAST(2.5 AS double precision)", false, "2", "2", "2", "2", "2.5", "2.5"},
    {L"CAST(-1.5 AS double precision)", false, "-1", "4294967295", "-1", "18446744073709551615", "-1.5", "-1.5"},
    {L"CAST(1e20 AS double precision)", false, "1", "1", "1", "1", "1e+20", "1e+20"},
    {L"'12.7'", false, "12", "12", "12", "12", "12.699999999999999", "12.7"},
    {L"'99999999999999999999'", false, "-1", "4294967295", "9223372036854775807", "18446744073709551615", "1e+20", "99999999999999999999"},
    {L"NULL", false, "0", "0", "0", "0", "0", "NULL"},
    {L"CAST(0.1 AS double precision)", true, "0", "0", "0", "0", "0.10000000000000001", "0.10000000000000001"},
    {L"X'3432'", true, "42", "42", "42", "42", "42", "42"},
};

// Takes over the text and frees it, so it must be given an allocated string, and the copy has to
// be made before MemFree. A null pointer becomes "NULL", the form the case table uses.
static std::string CellText(const char *text)
{
   std::string value = (text != nullptr) ? text : "NULL";
   MemFree(const_cast<char *>(text));
   return value;
}

// Works for BufferedCell and UnbufferedCell alike, which therefore need the same six method names.
// Values are compared as text, so one row of strings covers all the types. The text is read after
// the number readers, and then once more, so a reader that changed the cell would be noticed.
template <typename Read> static void ExpectNumberCell(const NumberCellCase &c, Read read)
{
   SCOPED_TRACE(Narrow(c.expression));
   EXPECT_EQ(std::to_string(read.int32()), c.int32);
   EXPECT_EQ(std::to_string(read.uint32()), c.uint32);
   EXPECT_EQ(std::to_string(read.int64()), c.int64);
   EXPECT_EQ(std::to_string(read.uint64()), c.uint64);
   EXPECT_EQ(Narrow(DoubleText(read.real())), c.real);
   EXPECT_EQ(read.text(), c.text);
   EXPECT_EQ(read.text(), c.text) << "a second reading gives the same text";
}

// One column of row 0 in a buffered result, in the form ExpectNumberCell expects. It only borrows
// the result, which the test frees after the last cell.
struct BufferedCell
{
   db_result_t *result;
   int column;
   int32_t int32() const { return DBGetFieldInt32(result, 0, column); }
   uint32_t uint32() const { return DBGetFieldUInt32(result, 0, column); }
   int64_t int64() const { return DBGetFieldInt64(result, 0, column); }
   uint64_t uint64() const { return DBGetFieldUInt64(result, 0, column); }
   double real() const { return DBGetFieldDouble(result, 0, column); }
   // With no buffer given, DBGetFieldA returns a string that the caller must free; CellText does
   // that.
   std::string text() const { return CellText(DBGetFieldA(result, 0, column, nullptr, 0)); }
};

// The counterpart for an unbuffered result. It reads the current row, so DBFetch must have
// succeeded before any of its methods is called.
struct UnbufferedCell
{
   db_unbuffered_result_t *result;
   int column;
   int32_t int32() const { return DBGetFieldInt32(result, column); }
   uint32_t uint32() const { return DBGetFieldUInt32(result, column); }
   int64_t int64() const { return DBGetFieldInt64(result, column); }
   uint64_t uint64() const { return DBGetFieldUInt64(result, column); }
   double real() const { return DBGetFieldDouble(result, column); }
   std::string text() const { return CellText(DBGetFieldA(result, column, nullptr, 0)); }
};

// All cases go into a single SELECT, one column per case, so one row holds every cell and both
// result kinds run the same query.
TEST_P(ResultTest, NumberReadersGiveWhatTheCellTextGivesInBothResultKinds)
{
   std::vector<const NumberCellCase *> cases;
   StringBuffer select(L"SELECT ");
   for (const NumberCellCase &c : NUMBER_CELL_CASES)
   {
      // A skipped case stays out of both the query and the list; that keeps column i and cases[i]
      // together.
      if (c.sqliteOnly && isPostgres())
         continue;
      // The list is still empty before the first expression, so only the later ones get a comma:
      // "SELECT 9223372036854775807,-5,...".
      select.append(cases.empty() ? L"" : L",");
      select.append(c.expression);
      cases.push_back(&c);
   }

   db_result_t *buffered = DBSelect(m_db, select);
   ASSERT_NE(buffered, nullptr);
   for (size_t i = 0; i < cases.size(); i++)
      ExpectNumberCell(*cases[i], BufferedCell{buffered, static_cast<int>(i)});
   // Columns run from 0 to cases.size() - 1 and the only row is 0, so these two reads are each one
   // step past the end.
   EXPECT_EQ(DBGetFieldInt64(buffered, 0, static_cast<int>(cases.size())), 0) << "a column out of range reads as NULL";
   EXPECT_EQ(DBGetFieldDouble(buffered, 1, 0), 0) << "a row out of range reads as NULL";
   DBFreeResult(buffered);

   db_unbuffered_result_t *unbuffered = DBSelectUnbuffered(m_db, select);
   ASSERT_NE(unbuffered, nullptr);
   // One fetch is enough, as every case sits in the same row.
   ASSERT_TRUE(DBFetch(unbuffered));
   for (size_t i = 0; i < cases.size(); i++)
      ExpectNumberCell(*cases[i], UnbufferedCell{unbuffered, static_cast<int>(i)});
   DBFreeResult(unbuffered);
}

// The bytes of a number cell are those of its text.
TEST_P(ResultTest, BinaryReaderGivesTheTextOfANumberCell)
{
   db_result_t *result = DBSelect(m_db, L"SELECT -12345, CAST(0.5 AS double precision)");
   ASSERT_NE(result, nullptr);
   char bytes[16];
   // The return value is the length in bytes: a sign and five digits make 6. The string below is
   // built with that length, so it does not rely on a terminating zero.
   ASSERT_EQ(DBGetFieldBinary(result, 0, 0, bytes, sizeof(bytes)), 6);
   EXPECT_EQ(std::string(bytes, 6), "-12345");
   ASSERT_EQ(DBGetFieldBinary(result, 0, 1, bytes, sizeof(bytes)), 3);
   EXPECT_EQ(std::string(bytes, 3), "0.5");
   DBFreeResult(result);
}

INSTANTIATE_FOR_ALL_BACKENDS(ResultTest);
