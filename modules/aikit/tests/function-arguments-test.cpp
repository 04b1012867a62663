// The readers of the model's arguments and the look-ups of objects and
// items they name, on nodes of the object store: identifiers in any base,
// lenient integers and flags, references that are no text, numbers that
// name no object, overlong names and item references of digits.
#include "aikit-fixture.h"
#include "aikit.h"

#include <ovcore-datacoll-item.h>

namespace
{
// Turns JSON literals into owned documents that the argument readers are called on. A temporary
// document lives until the end of the full expression, so passing Arguments(...).get() straight
// into a call is valid, but keeping that pointer is not.
class ArgumentReaderTest : public AIKitTest
{
 protected:
   static JsonDocument Arguments(const char *text) { return JsonDocument(json_loads(text, 0, nullptr)); }
};

TEST_F(ArgumentReaderTest, IdentifiersReadAnyBaseAndTrueAsOne)
{
   // Text may be hexadecimal or octal, so "017" is 15. Values outside 32 bits give 0 instead of
   // wrapping: 4294967297 would otherwise become 1, and -1 would become 4294967295, which is
   // itself the highest identifier accepted.
   const struct
   {
      const char *arguments;
      uint32_t expected;
   } cases[] = {
       {R"({"id": "0x1F"})", 31}, {R"({"id": "017"})", 15},     {R"({"id": true})", 1},
       {R"({"id": false})", 0},   {R"({"id": 4294967297})", 0}, {R"({"id": "12"})", 12},
       {R"({"id": 2.5})", 0},     {R"({"id": null})", 0},       {R"({})", 0},
       {R"({"id": "abc"})", 0},   {R"({"id": "4294967297"})", 0}, {R"({"id": -1})", 0},
       {R"({"id": "4294967295"})", 4294967295u},
   };
   for (const auto &c : cases)
      EXPECT_EQ(GetJsonIdArgument(Arguments(c.arguments).get(), "id"), c.expected) << c.arguments;
}

TEST_F(ArgumentReaderTest, IntegersAndFlagsFallBackToTheirDefault)
{
   // The defaults are 7 and true, so 7 marks a fallback. A missing value and 1.5 fall back, but
   // text without a number does not: "yes" gives integer 0 and flag true.
   const struct
   {
      const char *arguments;
      int64_t integer;
      bool flag;
   } cases[] = {
       {R"({"v": "0x10"})", 16, true},  {R"({"v": true})", 1, true},  {R"({"v": false})", 0, false}, {R"({"v": "TRUE"})", 0, true},
       {R"({"v": "False"})", 0, false}, {R"({"v": "yes"})", 0, true}, {R"({"v": 0})", 0, false},     {R"({"v": 3})", 3, true},
       {R"({"v": 1.5})", 7, true},      {R"({})", 7, true},
   };
   for (const auto &c : cases)
   {
      JsonDocument arguments = Arguments(c.arguments);
      EXPECT_EQ(GetJsonIntegerArgument(arguments.get(), "v", 7), c.integer) << c.arguments;
      EXPECT_EQ(GetJsonBooleanArgument(arguments.get(), "v", true), c.flag) << c.arguments;
   }
   JsonDocument text = Arguments(R"({"s": "x", "n": 1})");
   EXPECT_STREQ(GetJsonStringArgument(text.get(), "s"), "x");
   // A number is not converted to text; the reader returns null or the given default.
   EXPECT_EQ(GetJsonStringArgument(text.get(), "n"), nullptr);
   EXPECT_STREQ(GetJsonStringArgument(text.get(), "n", "default"), "default");
}

TEST_F(ArgumentReaderTest, ObjectReferencesByIdOrName)
{
   std::shared_ptr<Node> named = AddNode(L"123");
   std::wstring longName(80, L'n');
   // The node's name has 63 characters and the reference below has 80, so it is found only if the
   // reference is cut to the same length.
   std::shared_ptr<Node> cut = AddNode(longName.substr(0, 63).c_str());
   // If an object had id 123, the text "123" could mean that object, and the first row would no
   // longer prove the search by name.
   ASSERT_EQ(FindObjectById(123), nullptr) << "no object may hold the id the name spells";

   // An expected 0 means nothing was found. The real number 123.0 finds nothing although a node is
   // named "123", so numbers that are no integers are not turned into names.
   const struct
   {
      std::string arguments;
      uint32_t expected;
   } cases[] = {
       {"{\"object\": \"123\"}", named->getId()},
       {"{\"object\": " + std::to_string(named->getId()) + "}", named->getId()},
       {"{\"object\": \"0x" +
            [&]
            {
               char hex[16];
               snprintf(hex, sizeof(hex), "%X", named->getId());
               return std::string(hex);
            }() +
            "\"}",
        named->getId()},
       {"{\"object\": \"" + std::string(80, 'n') + "\"}", cut->getId()},
       {"{\"object\": 123.0}", 0},
       {"{\"object\": true}", 0},
       {"{\"object\": null}", 0},
       {"{\"object\": \"\"}", 0},
   };
   for (const auto &c : cases)
   {
      std::shared_ptr<NetObj> found = FindObjectByNameOrId(Arguments(c.arguments.c_str()).get(), "object", -1);
      EXPECT_EQ((found != nullptr) ? found->getId() : 0, c.expected) << c.arguments;
   }
}

TEST_F(ArgumentReaderTest, MetricOfDigitsIsAnIdentifierAndAnyOtherTextAName)
{
   std::shared_ptr<Node> node = AddNode(L"metrics");
   auto byName = new DCItem(CreateUniqueId(IDG_ITEM), L"42x", DCI_ORIGIN_PUSH, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr,
                            DCI_RETENTION_DEFAULT, nullptr, node, L"Named item");
   ASSERT_TRUE(node->addDCObject(byName, false, false));
   uint32_t itemId = byName->getId();
   std::string digits = std::to_string(itemId);
   // Its name is the first item's identifier in digits, so a reference made of those digits could
   // mean either item.
   auto named = new DCItem(CreateUniqueId(IDG_ITEM), String(digits.c_str()), DCI_ORIGIN_PUSH, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT,
                           nullptr, DCI_RETENTION_DEFAULT, nullptr, node, L"Item named by digits");
   ASSERT_TRUE(node->addDCObject(named, false, false));
   uint32_t digitsNamedId = named->getId();

   // A leading space or plus sign still reads as a number. "42X" finds "42x" whatever the case,
   // while "42" is taken as an identifier and does not match the start of that name.
   const struct
   {
      std::string reference;
      uint32_t expected;
   } cases[] = {
       {digits, itemId}, {" " + digits, itemId}, {"+" + digits, itemId}, {"42X", itemId}, {digits + "a", 0}, {"42", 0}, {"999999", 0},
   };
   for (const auto &c : cases)
   {
      std::shared_ptr<DCObject> found = FindDCObjectByNameOrId(*node, c.reference.c_str(), 0);
      EXPECT_EQ((found != nullptr) ? found->getId() : 0, c.expected) << c.reference;
   }
   // Digits never reach the name search, even when an item bears them as
   // its name.
   EXPECT_NE(digitsNamedId, itemId);
}
} // namespace
