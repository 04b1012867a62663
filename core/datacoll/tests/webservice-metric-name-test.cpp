// Web service metric names as a table: where the path begins, how the
// argument list splits, quotes and escapes, and what fails.
#include "datacoll/webservice-metric-name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// For a name that must fail, definition and path are null and are not compared.
struct NameCase
{
   const wchar_t *name;
   WebServiceNameError error;
   const wchar_t *definition;
   std::vector<std::wstring> arguments;
   const wchar_t *path;
};

// Copies the list into a vector, which EXPECT_EQ can compare and print as a whole.
std::vector<std::wstring> Arguments(const StringList &list)
{
   std::vector<std::wstring> arguments;
   for (int i = 0; i < list.size(); i++)
      arguments.emplace_back(list.get(i));
   return arguments;
}
} // namespace

TEST(WebServiceMetricName, SplitsDefinitionArgumentsAndPath)
{
   const WebServiceNameError OK = WebServiceNameError::NONE;
   const WebServiceNameError NO_PATH = WebServiceNameError::MISSING_PATH;
   const WebServiceNameError BAD_LIST = WebServiceNameError::BAD_ARGUMENT_LIST;
   // The path begins after the first colon outside the argument list, so "weather:a:b" gives the
   // path "a:b". Only double quotes group text: 'c:d' keeps its single quotes, and text before an
   // opening double quote is dropped. An empty list still yields one empty argument. An unknown
   // escape such as \x gives the character itself. A quote or parenthesis left open takes in the
   // rest of the name, which then counts as a missing path, while stray text after a closing quote
   // or parenthesis is a bad list.
   const NameCase cases[] = {
       {L"weather:/current/temp", OK, L"weather", {}, L"/current/temp"},
       {L"  weather :$.a  ", OK, L"weather", {}, L"$.a"},
       {L"weather:a:b", OK, L"weather", {}, L"a:b"},
       {L"svc(a, b ,c):/x", OK, L"svc", {L"a", L"b", L"c"}, L"/x"},
       {L"svc():/x", OK, L"svc", {L""}, L"/x"},
       {L"svc(http://h:80/p):/x", OK, L"svc", {L"http://h:80/p"}, L"/x"},
       {L"svc(\"a:b\", 'c:d'):/x", OK, L"svc", {L"a:b", L"'c:d'"}, L"/x"},
       {L"svc(\"a, (b)\"):/x", OK, L"svc", {L"a, (b)"}, L"/x"},
       {L"svc(\"a\"  , b):/x", OK, L"svc", {L"a", L"b"}, L"/x"},
       {L"svc(pre\"quoted\"):/x", OK, L"svc", {L"quoted"}, L"/x"},
       {L"svc(\"q\\\"uote\\\\\"):/x", OK, L"svc", {L"q\"uote\\"}, L"/x"},
       {L"svc(\"\\n\\t\\r\\x\"):/x", OK, L"svc", {L"\n\t\rx"}, L"/x"},
       {L"svc(\"a\",):/x", OK, L"svc", {L"a", L""}, L"/x"},
       {L"weather", NO_PATH, nullptr, {}, nullptr},
       {L"", NO_PATH, nullptr, {}, nullptr},
       {L"svc(a:b)", NO_PATH, nullptr, {}, nullptr},
       {L"svc(\"a:b):c", NO_PATH, nullptr, {}, nullptr},
       {L"svc(a:/x", NO_PATH, nullptr, {}, nullptr},
       {L"svc(a) x:/x", BAD_LIST, nullptr, {}, nullptr},
       {L"svc(\"a\"b):/x", BAD_LIST, nullptr, {}, nullptr},
       {L"svc(\"a\\\"):/x", NO_PATH, nullptr, {}, nullptr},
   };
   for (const NameCase &c : cases)
   {
      WebServiceMetricName parts;
      // A wrong result ends the whole test here, since the parts checked below are meaningful only
      // when the expected error was returned.
      ASSERT_EQ(ParseWebServiceMetricName(c.name, &parts), c.error) << c.name;
      if (c.error != OK)
         continue;
      EXPECT_STREQ(parts.definition, c.definition) << c.name;
      EXPECT_EQ(Arguments(parts.arguments), c.arguments) << c.name;
      EXPECT_STREQ(parts.path, c.path) << c.name;
   }
}
