// The XML writer's text: chunks in order, a character cut between two
// writes decoded whole, and nothing printed giving empty text.
#include <ovsrv-xml-string-writer.h>

#include <gtest/gtest.h>

TEST(XmlStringWriter, JoinsChunksIntoWholeText)
{
   xml_string_writer empty;
   EXPECT_STREQ(empty.wideText().cstr(), L"");

   // "é" is two bytes; the second write starts in the middle of it.
   xml_string_writer writer;
   writer.write("<a>caf\xC3", 7);
   writer.write("\xA9</a>", 5);
   EXPECT_STREQ(writer.wideText().cstr(), L"<a>caf\u00e9</a>");
}

TEST(XmlStringWriter, HoldsAPrintedDocument)
{
   pugi::xml_document document;
   ASSERT_TRUE(document.load_string("<rule name=\"\xE2\x82\xAC\"><match>x</match></rule>"));
   xml_string_writer writer;
   document.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
   EXPECT_STREQ(writer.wideText().cstr(), L"<rule name=\"\u20ac\"><match>x</match></rule>");
}
