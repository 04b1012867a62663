// The packed XML form of tables: everything kept through a round trip, characters escaped
// wherever they stand, damaged text refused, and packing unchanged after a large table.
#include <gtest/gtest.h>
#include "ovbase64.h"
#include "ovtable.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <zlib.h>

namespace
{
// Compares what the packed form should keep: title, source, format flag, column attributes, cells,
// and row and cell attributes. The sizes are asserted first because the loops index both tables by
// the counts of the first. A failed assertion leaves this helper, not the calling test.
void ExpectSameTable(const Table &a, const Table &b)
{
   ASSERT_EQ(a.getNumColumns(), b.getNumColumns());
   ASSERT_EQ(a.getNumRows(), b.getNumRows());
   EXPECT_STREQ(a.getTitle(), b.getTitle());
   EXPECT_EQ(a.getSource(), b.getSource());
   EXPECT_EQ(a.isExtendedFormat(), b.isExtendedFormat());
   for (int c = 0; c < a.getNumColumns(); c++)
   {
      const TableColumnDefinition *x = a.getColumnDefinition(c), *y = b.getColumnDefinition(c);
      EXPECT_STREQ(x->getName(), y->getName());
      EXPECT_STREQ(x->getDisplayName(), y->getDisplayName());
      EXPECT_EQ(x->getDataType(), y->getDataType());
      EXPECT_EQ(x->isInstanceColumn(), y->isInstanceColumn());
      EXPECT_STREQ(x->getUnitName(), y->getUnitName());
      EXPECT_EQ(x->getMultiplier(), y->getMultiplier());
   }
   for (int r = 0; r < a.getNumRows(); r++)
   {
      EXPECT_EQ(a.getObjectId(r), b.getObjectId(r));
      EXPECT_EQ(a.getBaseRow(r), b.getBaseRow(r));
      for (int c = 0; c < a.getNumColumns(); c++)
      {
         const wchar_t *x = a.getAsString(r, c), *y = b.getAsString(r, c);
         // If either cell is missing, the pointers are compared, which passes only when both are
         // null. A missing cell thus never equals an empty text.
         if (x == nullptr || y == nullptr)
            EXPECT_EQ(x, y) << r << "," << c;
         else
            EXPECT_STREQ(x, y) << r << "," << c;
         EXPECT_EQ(a.getCellStatus(r, c), b.getCellStatus(r, c));
         EXPECT_EQ(a.getCellObjectId(r, c), b.getCellObjectId(r, c));
      }
   }
}

// Packs a table and unpacks the text again. The packed text is released with MemFree once it is
// parsed. The result is null if the text was refused, so callers assert on it before they
// dereference it.
std::unique_ptr<Table> RoundTrip(const Table &t)
{
   char *packed = t.toPackedXML();
   EXPECT_NE(packed, nullptr);
   std::unique_ptr<Table> back(Table::createFromPackedXML(packed));
   MemFree(packed);
   return back;
}
} // namespace

TEST(TableXml, PackedFormKeepsEverything)
{
   Table t;
   t.setTitle(L"Files <&> \"quoted\"");
   t.setSource(7);
   t.addColumn(L"PATH", 4, L"Path name", true);
   t.addColumn(L"SIZE", 3);
   t.getColumnDefinition(1)->setUnitName(L"B");
   t.getColumnDefinition(1)->setMultiplier(3);
   t.addColumn(L"NOTE", 4, L"multi\r\nline\tnote");
   // Each text is hard to carry in XML: outer spaces, line breaks that a parser would normalise,
   // control characters that XML 1.0 does not allow, non-ASCII letters, and markup including the
   // end of a CDATA section.
   const wchar_t *texts[] = {L"/var/log/syslog", L"  padded  ", L"line1\r\nline2\n", L"tab\there", L"ctl\x01\x1f", L"ünïcødé 日本",
                             L"<tag attr='x'>&amp;</tag>", L"]]>"};
   for (size_t i = 0; i < countof(texts); i++)
   {
      int row = t.addRow();
      t.setAt(row, 0, texts[i]);
      t.setAt(row, 1, static_cast<uint64_t>(i * 1000));
   }
   t.setAt(1, 2, L""); // empty text differs from a missing cell

   std::unique_ptr<Table> back = RoundTrip(t);
   ASSERT_NE(back, nullptr);
   ExpectSameTable(t, *back);
   // The same column must come back as null in row 0, where it was never set, and as empty text in
   // row 1.
   EXPECT_EQ(back->getAsString(0, 2), nullptr);
   EXPECT_STREQ(back->getAsString(1, 2), L"");

   // The same table goes round again, now with attributes on a few rows and cells, so the others
   // also check the defaults.
   t.setExtendedFormat(true);
   t.setObjectIdAt(2, 55);
   t.setBaseRowAt(2, 1);
   t.setCellStatusAt(3, 1, 4);
   t.setCellObjectIdAt(3, 2, 9);
   back = RoundTrip(t);
   ASSERT_NE(back, nullptr);
   ExpectSameTable(t, *back);

   Table empty;
   back = RoundTrip(empty);
   ASSERT_NE(back, nullptr);
   ExpectSameTable(empty, *back);
}

namespace
{
// The XML inside a packed text: after the length, the zlib stream.
std::string PackedXml(const Table &t)
{
   // The decoded bytes start with the length of the XML as four bytes, highest first. For example,
   // 00 00 01 02 means 258 bytes. The compressed data follows.
   char *packed = t.toPackedXML();
   std::vector<uint8_t> bytes;
   EXPECT_TRUE(Base64Decode(packed, &bytes));
   MemFree(packed);
   if (bytes.size() < 4)
      return std::string();
   // The top byte is widened before the shift, because a byte is promoted to int and shifting it
   // by 24 could reach the sign bit.
   uLongf length = (static_cast<uLongf>(bytes[0]) << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3];
   std::string xml(length, 0);
   // length goes in as the room in xml and comes out as the bytes written. A stream that unpacks
   // to more than the stated length does not give Z_OK.
   EXPECT_EQ(uncompress(reinterpret_cast<Bytef *>(xml.data()), &length, bytes.data() + 4, bytes.size() - 4), Z_OK);
   return xml;
}
} // namespace

// Plain ASCII goes over several characters at a time: a character that must
// be escaped or encoded comes out right wherever it stands in the text.
TEST(TableXml, ACharacterIsEscapedWhereverItStands)
{
   // Non-ASCII characters are expected as plain UTF-8 bytes, not as numeric references, and a
   // double quote stays as it is in cell text.
   const std::pair<wchar_t, std::string> escapes[] = {{L'&', "&amp;"},  {L'<', "&lt;"},          {L'>', "&gt;"},
                                                      {L'\r', "&#13;"}, {L'\u00e9', "\xc3\xa9"}, {L'\u65e5', "\xe6\x97\xa5"},
                                                      {L'\"', "\""}};
   for (const auto &[ch, escaped] : escapes)
   {
      // Nine positions: before each of the eight letters and after the last.
      for (size_t position = 0; position <= 8; position++)
      {
         std::wstring text = L"abcdefgh";
         text.insert(position, 1, ch);
         Table t;
         t.addColumn(L"A");
         t.addRow();
         t.set(0, text.c_str());
         // Both strings have the same letters, so one position serves for both: "&" at 3 gives
         // <td>abc&amp;defgh</td>.
         std::string expected = "<td>" + std::string("abcdefgh").insert(position, escaped) + "</td>";
         EXPECT_NE(PackedXml(t).find(expected), std::string::npos) << escaped << " at " << position;
      }
   }
}

TEST(TableXml, DamagedTextIsRefused)
{
   Table t;
   t.addColumn(L"A");
   t.addRow();
   t.set(0, L"value");
   char *packed = t.toPackedXML();
   // The damaged cases are derived from a valid text, so that the damage is the one thing wrong
   // with them.
   std::string good(packed);
   MemFree(packed);

   std::string truncated = good.substr(0, good.size() / 2);
   std::string corrupted = good;
   // The replacement always differs from the character that was there. Four Base64 characters hold
   // three bytes, so index 10 falls in bytes 7 and 8, past the four length bytes and inside the
   // compressed stream.
   corrupted[10] = (corrupted[10] == 'A') ? 'B' : 'A';
   const char *cases[] = {"", "not base64 at all!", "AAAA", truncated.c_str(), corrupted.c_str(), "/////w==", nullptr};
   for (const char *text : cases)
      EXPECT_EQ(Table::createFromPackedXML(text), nullptr) << (text != nullptr ? text : "(null)");
}

// Each thread keeps its packing state between tables: a table packed after
// a large one must come out as on a thread that never packed before.
TEST(TableXml, PackingAfterALargeTableIsUnchanged)
{
   Table large, small;
   large.addColumn(L"TEXT");
   for (int r = 0; r < 30000; r++)
   {
      large.addRow();
      // Each text has at least 44 characters, so 30000 rows make over 1.3 million before any
      // markup is added.
      large.set(0, String::format(L"row %d of a table whose XML passes a megabyte", r));
   }
   small.addColumn(L"A");
   small.addRow();
   small.set(0, L"value");

   // Copies the packed text into a std::string so that results can be compared after the buffer is
   // freed.
   auto pack = [](const Table &t) {
      char *packed = t.toPackedXML();
      std::string text = (packed != nullptr) ? packed : "";
      MemFree(packed);
      return text;
   };
   std::string fresh;
   // A new thread has no packing state yet, so its result is the reference. The join must come
   // before fresh is read.
   std::thread([&] { fresh = pack(small); }).join();

   // The large table is packed on this thread, which is the one that packs the small table next.
   std::unique_ptr<Table> back = RoundTrip(large);
   ASSERT_NE(back, nullptr);
   ExpectSameTable(large, *back);
   EXPECT_EQ(pack(small), fresh);
   // The second time, the table packed before is the small one, so the result must not depend on
   // that either.
   EXPECT_EQ(pack(small), fresh);
}
