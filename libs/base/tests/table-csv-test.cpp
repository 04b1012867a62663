// Tables from CSV: header, quotes and line ends, and malformed text refused.
#include <gtest/gtest.h>
#include "ovtable.h"

#include <memory>

// Literal CSV text goes through createFromCSV, and the resulting table is read back cell by cell.
// The caller owns the table, hence the unique_ptr. A null result means refusal, while empty text
// is accepted and gives a table without columns.
TEST(TableCsv, ParsesHeaderQuotesAndLineEnds)
{
   // The sample mixes CRLF and LF, has a blank line that makes no row, and ends without a line
   // end. The second record holds a doubled quote and a line break inside quotes.
   const char *text = "Registry,Assignment,Organization Name,Organization Address\r\n"
                      "MA-L,002272,\"American Micro-Fuel Device Corp.\",\"2181 Buchanan Loop Ferndale WA US 98248 \"\r\n"
                      "MA-L,00D0EF,IGT,\"9295 \"\"Prototype\"\" Drive\nReno\"\n"
                      "\n"
                      "MA-L,086195,Rockwell Automation,\n"
                      "MA-L,ABCDEF,Äpfel GmbH";
   std::unique_ptr<Table> t(Table::createFromCSV(text));
   ASSERT_NE(t, nullptr);
   EXPECT_EQ(t->getNumColumns(), 4);
   EXPECT_STREQ(t->getColumnName(2), L"Organization Name");
   ASSERT_EQ(t->getNumRows(), 4);
   EXPECT_STREQ(t->getAsString(0, 2), L"American Micro-Fuel Device Corp.");
   EXPECT_STREQ(t->getAsString(0, 3), L"2181 Buchanan Loop Ferndale WA US 98248 ");
   EXPECT_STREQ(t->getAsString(1, 3), L"9295 \"Prototype\" Drive\nReno");
   // The trailing comma makes this an empty cell, unlike the short last row, whose cell is null.
   EXPECT_STREQ(t->getAsString(2, 3), L"");
   EXPECT_STREQ(t->getAsString(3, 2), L"Äpfel GmbH");
   EXPECT_EQ(t->getAsString(3, 3), nullptr); // short row: missing cell

   std::unique_ptr<Table> semicolons(Table::createFromCSV("a;b\n1;2\n", ';'));
   ASSERT_NE(semicolons, nullptr);
   EXPECT_STREQ(semicolons->getAsString(0, 1), L"2");

   std::unique_ptr<Table> headerOnly(Table::createFromCSV("a,b"));
   ASSERT_NE(headerOnly, nullptr);
   EXPECT_EQ(headerOnly->getNumRows(), 0);

   std::unique_ptr<Table> empty(Table::createFromCSV(""));
   ASSERT_NE(empty, nullptr);
   EXPECT_EQ(empty->getNumColumns(), 0);
}

TEST(TableCsv, RefusesMalformedText)
{
   // In order: a quote never closed, text after a closing quote, three cells under two columns,
   // and no text. A row may be shorter than the header but not longer.
   const char *cases[] = {"a,b\n\"unterminated,1\n", "a,b\n\"x\"y,1\n", "a,b\n1,2,3\n", nullptr};
   for (const char *text : cases)
      EXPECT_EQ(Table::createFromCSV(text), nullptr) << (text != nullptr ? text : "(null)");
}
