// XML configuration to JSON: numbers, lists, repeated and empty elements, attributes and
// embedded documents; and the data type names of collected values both ways.
#include <ovsrv-dci-types.h>
#include <ovsrv-xml-json.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

struct XmlJsonCase
{
   const char *xml;
   const char *json;
};

// The root element of the document, converted and written compactly.
static std::string Convert(const char *xml)
{
   pugi::xml_document document;
   EXPECT_TRUE(document.load_string(xml)) << xml;
   json_t *json = XmlNodeToJson(document.document_element());
   char *text = json_dumps(json, JSON_COMPACT);
   std::string result(text);
   free(text);
   json_decref(json);
   return result;
}

TEST(XmlNodeToJson, ConvertsElementsAndAttributes)
{
   const XmlJsonCase cases[] = {
      {"<r><a>42</a><b>42a</b><c>007</c><d> -5</d><e>0x1F</e><f>2147483648</f></r>",
       R"({"a":42,"b":"42a","c":7,"d":-5,"e":"0x1F","f":"2147483648"})"},
      {R"(<r><list class="x"><int>1</int><int>x</int><string>abc</string><string></string><long>-3</long><item><v>2</v></item></list></r>)",
       R"({"list":[1,"abc",-3,{"v":2}]})"},
      {R"(<r><a length="3">1,2,3</a><b lenght="3">1,x,3</b><c length="2"><int>4</int><int>5</int></c></r>)",
       R"({"a":[1,2,3],"b":[1,3],"c":[4,5]})"},
      {R"(<r><empty id="7"/><kept>1</kept></r>)", R"({"kept":1})"},
      {"<r><a>1</a><a>2</a></r>", R"({"a":2})"},
      {"<r><outer><inner>x</inner></outer></r>", R"({"outer":""})"},
      {R"(<r><outer n="5">text<inner>x</inner></outer></r>)", R"({"outer":{"inner":"x","n":5}})"},
      {R"(<r id="12" name="n" a="0x10"><id>1</id></r>)", R"({"id":12,"name":"n","a":"0x10"})"},
      {"<r><TextBox>not &lt;xml</TextBox></r>", R"({"TextBox":"not <xml"})"},
      {"<r><TextBox>&lt;doc&gt;&lt;a&gt;1&lt;/a&gt;&lt;/doc&gt;</TextBox></r>", R"({"TextBox":"{\"a\":1}"})"},
      {"<r><DCIList>&lt;doc&gt;&lt;config&gt;&lt;dciImageConfiguration&gt;&lt;w&gt;3&lt;/w&gt;&lt;/dciImageConfiguration&gt;"
       "&lt;/config&gt;&lt;/doc&gt;</DCIList></r>",
       R"({"DCIList":"{\"w\":3}"})"},
      {"<r><DCIList>&lt;doc&gt;&lt;config&gt;&lt;w&gt;3&lt;/w&gt;&lt;/config&gt;&lt;/doc&gt;</DCIList></r>", R"({"DCIList":"{\"w\":3}"})"},
   };
   for (const XmlJsonCase &c : cases)
      EXPECT_EQ(Convert(c.xml), c.json) << c.xml;
}

TEST(DciDataTypeNames, MapCodesAndNamesBothWays)
{
   const wchar_t *names[] = {L"int32", L"uint32", L"int64", L"uint64", L"string", L"float", L"null", L"counter32", L"counter64"};
   for (int32_t code = 0; code < 9; code++)
   {
      EXPECT_STREQ(CodeToText(code, g_dciDataTypeNames, L"?"), names[code]);
      EXPECT_EQ(CodeFromText(names[code], g_dciDataTypeNames, -1), code);
   }
   EXPECT_STREQ(CodeToText(9, g_dciDataTypeNames, L"?"), L"?");
}
