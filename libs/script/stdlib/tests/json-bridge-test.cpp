// Script values and JSON nodes: round trips through both conversions, the
// depth limits, key lengths, and the JSON classes' nodes shared rather than
// copied.
#include "small-stack.h"
#include "value-test-helpers.h"
#include "vm-test-helpers.h"
#include <ovlog.h>
#include <jansson.h>
#include <cwchar>
#include <string>

namespace
{
// Runs documents through createValueFromJson and toJson and compares the outcome with jansson's
// own nodes or compact text. Parse and Dump are the way in and out: Parse hands the caller a
// reference to drop with json_decref, Dump only borrows its node. The later tests call methods of
// the JSON object and array classes through CallForText, and watch reference counts, nesting
// limits and stack use.
json_t *Parse(const char *text)
{
   json_error_t error;
   // JSON_DECODE_ANY admits a bare scalar such as 0.1 or null as a whole document; by default
   // jansson accepts only an array or object at the top.
   json_t *json = json_loads(text, JSON_DECODE_ANY, &error);
   EXPECT_NE(json, nullptr) << text << ": " << error.text;
   return json;
}

std::string Dump(json_t *json)
{
   // The text is malloc'ed by jansson and is null when the node cannot be written, hence the
   // "(none)" before the copy.
   char *text = json_dumps(json, JSON_COMPACT | JSON_ENCODE_ANY);
   std::string result = (text != nullptr) ? text : "(none)";
   free(text);
   return result;
}
} // namespace

class JsonRoundTrip : public ValueTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(JsonRoundTrip, ComesBackEqual)
{
   json_t *json = Parse(GetParam());
   // A limit of 16 is deeper than any of the documents below, so neither conversion cuts anything.
   OVSL_Value *value = m_vm.createValueFromJson(json, 16);
   json_t *back = value->toJson(16);
   // json_equal also compares types, so an integer that came back as a real would fail.
   EXPECT_TRUE(json_equal(back, json)) << Dump(back);
   json_decref(back);
   json_decref(json);
   release(value);
}

// The text document has characters of two, three and four UTF-8 bytes, the last written as a
// surrogate pair; the two long integers are the ends of the signed 64-bit range.
INSTANTIATE_TEST_SUITE_P(Documents, JsonRoundTrip,
                         ::testing::Values("{\"a\": [1, 2.5, \"x\", true, false, null], \"b\": {\"c\": {}, \"d\": []}}", "[]", "{}",
                                           "[[1], [2, [3]], {\"k\": [{}]}]", "\"gr\\u00fc\\u00df \\u20ac \\ud83d\\ude00\"",
                                           "-9223372036854775808", "9223372036854775807", "0.1", "null"));

TEST_F(ValueTest, JsonScalarsBecomeTheirScriptTypes)
{
   struct
   {
      const char *json;
      const char *value;
   } cases[] = {{"7", "int64:7"},           {"-1", "int64:-1"}, {"2.5", "real:2.5"},       {"true", "boolean:true"},
                {"false", "boolean:false"}, {"null", "null:"},  {"\"abc\"", "string:abc"}, {"[]", "array:[]"}};
   for (const auto &c : cases)
   {
      json_t *json = Parse(c.json);
      OVSL_Value *value = m_vm.createValueFromJson(json, 16);
      EXPECT_EQ(Describe(value), c.value) << c.json;
      release(value);
      json_decref(json);
   }
   // A null node pointer is accepted too and becomes a script null, just as the JSON null does.
   OVSL_Value *absent = m_vm.createValueFromJson(nullptr, 16);
   EXPECT_TRUE(absent->isNull());
   release(absent);
}

TEST_F(ValueTest, ScriptScalarsBecomeTheirJsonTypes)
{
   // JSON integers are signed 64-bit in jansson, so unsigned values from 2^63 up wrap:
   // 9223372036854775808 turns into -9223372036854775808, and 2^64 - 1 into -1. Infinities and NaN
   // have no JSON form and become null.
   struct
   {
      const char *value;
      const char *json;
   } cases[] = {{"null", "null"},
                {"guid", "null"},
                {"iterator", "null"},
                {"str caf\xC3\xA9", "\"caf\xC3\xA9\""},
                {"true", "true"},
                {"i32 -5", "-5"},
                {"u32 4294967295", "4294967295"},
                {"i64 -9223372036854775808", "-9223372036854775808"},
                {"u64 9223372036854775807", "9223372036854775807"},
                {"u64 9223372036854775808", "-9223372036854775808"},
                {"u64 18446744073709551615", "-1"},
                {"real 0.5", "0.5"},
                {"real inf", "null"},
                {"real -inf", "null"},
                {"real nan", "null"}};
   for (const auto &c : cases)
   {
      OVSL_Value *value = make(c.value);
      json_t *json = value->toJson(16);
      EXPECT_EQ(Dump(json), c.json) << c.value;
      json_decref(json);
      release(value);
   }
}

TEST_F(ValueTest, DepthLimitEmptiesContainersAtTheCut)
{
   // The limit counts the container levels that keep their content; scalars within them survive.
   // With 1, the outer array is filled but its own containers come out empty, giving [[],{},2];
   // with 0 even the outermost is empty. The cut keeps the kind, array or object, in both
   // directions.
   struct
   {
      const char *json;
      int fromJsonDepth;
      int toJsonDepth;
      const char *result;
   } cases[] = {{"[[1], {\"a\": {\"b\": 1}}, 2]", 16, 16, "[[1],{\"a\":{\"b\":1}},2]"},
                {"[[1], {\"a\": {\"b\": 1}}, 2]", 1, 16, "[[],{},2]"},
                {"[[1], {\"a\": {\"b\": 1}}, 2]", 0, 16, "[]"},
                {"{\"a\": 1}", 0, 16, "{}"},
                {"[[1], {\"a\": {\"b\": 1}}, 2]", 16, 2, "[[1],{\"a\":{}},2]"},
                {"[[1], {\"a\": {\"b\": 1}}, 2]", 16, 0, "[]"},
                {"{\"a\": [1]}", 16, 1, "{\"a\":[]}"}};
   for (const auto &c : cases)
   {
      json_t *json = Parse(c.json);
      OVSL_Value *value = m_vm.createValueFromJson(json, c.fromJsonDepth);
      json_t *back = value->toJson(c.toJsonDepth);
      EXPECT_EQ(Dump(back), c.result) << c.json << " " << c.fromJsonDepth << "/" << c.toJsonDepth;
      json_decref(back);
      json_decref(json);
      release(value);
   }
}

TEST_F(ValueTest, LongKeysAreCutAtCharacterBoundaries)
{
   std::string longKey(1500, 'k');
   json_t *json = json_object();
   json_object_set_new(json, longKey.c_str(), json_integer(1));
   OVSL_Value *value = m_vm.createValueFromJson(json, 16);
   EXPECT_TRUE(value->getValueAsHashMap()->contains(std::wstring(1023, L'k').c_str()));
   // The node may go before the value is used again, as the value was converted from it and does
   // not refer to it.
   json_decref(json);

   // 400 euro signs take 1200 bytes in UTF-8. The key written to JSON holds 1023 bytes, which is
   // 341 signs of three bytes each.
   std::wstring euros(400, L'\x20AC');
   value->getValueAsHashMap()->set(euros.c_str(), make("i32 2"));
   json_t *back = value->toJson(16);
   EXPECT_EQ(json_object_size(back), 2u);
   EXPECT_NE(json_object_get(back, std::string(1023, 'k').c_str()), nullptr);
   std::string cutEuros;
   for (int i = 0; i < 341; i++)
      cutEuros += "\xE2\x82\xAC";
   EXPECT_NE(json_object_get(back, cutEuros.c_str()), nullptr) << Dump(back);
   json_decref(back);
   release(value);
}

class JsonClassNodes : public ::testing::Test
{
 protected:
   OVSL_VM m_vm;
};

TEST_F(JsonClassNodes, ContainersShareTheNodeOfJsonObjectsAtAnyDepth)
{
   json_t *node = Parse("{\"deep\": [[[1]]]}");
   auto array = new OVSL_Array(&m_vm);
   // The object value takes over the reference made by json_incref and gives it back on release;
   // Parse's reference stays with the test.
   array->set(0, m_vm.createObjectValue(&g_ovslJsonObjectClass, json_incref(node)));
   array->set(1, OVSLJsonShallowValue(json_object_get(node, "deep"), &m_vm));
   OVSL_Value *value = m_vm.createValue(array);
   EXPECT_EQ(node->refcount, 2u);

   // The limit of 1 does not reach into the JSON nodes: they are put into the new array as the
   // same pointers, so their deeper levels appear in full.
   json_t *json = value->toJson(1);
   EXPECT_EQ(json_array_get(json, 0), node);
   EXPECT_EQ(json_array_get(json, 1), json_object_get(node, "deep"));
   EXPECT_EQ(Dump(json), "[{\"deep\":[[[1]]]},[[[1]]]]");
   json_decref(json);

   m_vm.releaseValue(value);
   // What remains is Parse's reference on the node and the node's own reference on its member.
   EXPECT_EQ(node->refcount, 1u);
   EXPECT_EQ(json_object_get(node, "deep")->refcount, 1u);
   json_decref(node);
}

namespace
{
// Nested arrays, the given number of levels deep counting the outermost.
json_t *NestedArrays(int levels)
{
   // Built in a loop, so that the depth costs no stack. Each append hands the new array to its
   // parent, which leaves root as the only reference to drop. The count starts at 1 for root: 3
   // levels give [[[]]].
   json_t *root = json_array();
   json_t *innermost = root;
   for (int i = 1; i < levels; i++)
   {
      json_t *next = json_array();
      json_array_append_new(innermost, next);
      innermost = next;
   }
   return root;
}

// Takes over args and releases them after the call, so a value still needed later must be passed
// as a copy. The result is copied to text before its release; a failed call gives "error " and the
// code.
std::string CallForText(OVSL_Value *receiver, const char *method, std::vector<OVSL_Value *> args, OVSL_VM *vm)
{
   OVSL_Object *object = receiver->getValueAsObject();
   OVSL_Value *result = nullptr;
   int rc = object->getClass()->callMethod(OVSL_Identifier(method), object, static_cast<int>(args.size()), args.data(), &result, vm);
   std::string text = (rc == OVSL_ERR_SUCCESS) ? result->getValueAsMBString() : "error " + std::to_string(rc);
   vm->releaseValue(result);
   for (OVSL_Value *arg : args)
      vm->releaseValue(arg);
   return text;
}

// Code that used one stack frame per level would need 100000 of them on the small stack.
const int DEEPER_THAN_THE_STACK = 100000;
} // namespace

TEST_F(JsonClassNodes, DocumentsAsDeepAsParsingAllowsAreWritten)
{
   OVSL_Value *value = m_vm.createObjectValue(&g_ovslJsonArrayClass, NestedArrays(JSON_PARSER_MAX_DEPTH));
   std::string text = CallForText(value, "serialize", {}, &m_vm);
   json_t *parsed = json_loads(text.c_str(), 0, nullptr);
   EXPECT_NE(parsed, nullptr);
   json_decref(parsed);
   m_vm.releaseValue(value);
   // One level more than the parser would read back is refused as a whole: the text is empty, not
   // shortened.
   value = m_vm.createObjectValue(&g_ovslJsonArrayClass, NestedArrays(JSON_PARSER_MAX_DEPTH + 1));
   EXPECT_TRUE(CallForText(value, "serialize", {}, &m_vm).empty());
   m_vm.releaseValue(value);
}

TEST_F(JsonClassNodes, NodeContainingItselfIsNotWritten)
{
   json_t *outer = json_object();
   json_t *inner = json_array();
   // These two calls add references instead of handing them over, so the test still owns inner,
   // while outer's first reference goes to the value below.
   json_object_set(outer, "inner", inner);
   json_array_append(inner, outer);
   OVSL_Value *value = m_vm.createObjectValue(&g_ovslJsonObjectClass, outer);
   EXPECT_TRUE(CallForText(value, "serialize", {}, &m_vm).empty());
   // Breaks the cycle; otherwise the two nodes would keep each other alive after the value is
   // released. The same value can then be written.
   json_array_clear(inner);
   json_decref(inner);
   EXPECT_EQ(CallForText(value, "serialize", {}, &m_vm), "{\n   \"inner\": []\n}");
   m_vm.releaseValue(value);
}

TEST_F(JsonClassNodes, DeepMembersAreWrittenEmptyAndReplacedWithoutDeepRecursion)
{
   RunOnSmallStack(
       [this]
       {
          OVSL_Value *holder = m_vm.createObjectValue(&g_ovslJsonObjectClass, json_object());
          OVSL_Value *deep = m_vm.createObjectValue(&g_ovslJsonArrayClass, NestedArrays(DEEPER_THAN_THE_STACK));
          // CallForText releases its arguments, so each call gets its own copy of deep.
          EXPECT_EQ(CallForText(holder, "set", {m_vm.createValue("a"), m_vm.createValue(deep)}, &m_vm), "");
          EXPECT_EQ(CallForText(holder, "set", {m_vm.createValue("b"), m_vm.createValue(deep)}, &m_vm), "");
          m_vm.releaseValue(deep);
          EXPECT_TRUE(CallForText(holder, "serialize", {}, &m_vm).empty());
          EXPECT_EQ(CallForText(holder, "setNull", {m_vm.createValue("a")}, &m_vm), "");
          // Nothing but this member holds the deep arrays by now, so the call has to let go of all
          // 100000 levels.
          EXPECT_EQ(CallForText(holder, "setNull", {m_vm.createValue("b")}, &m_vm), "");
          EXPECT_EQ(CallForText(holder, "serialize", {}, &m_vm), "{\n   \"a\": null,\n   \"b\": null\n}");
          m_vm.releaseValue(holder);
       });
}

TEST_F(JsonClassNodes, DeepElementsAreReplacedAndFreedWithoutDeepRecursion)
{
   RunOnSmallStack(
       [this]
       {
          json_t *node = json_array();
          json_array_append_new(node, NestedArrays(DEEPER_THAN_THE_STACK));
          OVSL_Value *array = m_vm.createObjectValue(&g_ovslJsonArrayClass, node);
          EXPECT_EQ(CallForText(array, "setNull", {m_vm.createValue(0)}, &m_vm), "true");
          // Changes the node behind the array value, which holds this very node; the release below
          // then frees a deep tree with its container, where setNull freed one by replacement.
          json_array_set_new(node, 0, NestedArrays(DEEPER_THAN_THE_STACK));
          m_vm.releaseValue(array);
       });
}

namespace
{
// Holds only the latest line, as each call of the writer overwrites it.
std::wstring s_debugLine;

void CaptureDebugLine(const wchar_t *tag, const wchar_t *format, va_list args)
{
   wchar_t line[512];
   vswprintf(line, 512, format, args);
   s_debugLine = std::wstring(tag) + L": " + line;
}
} // namespace

TEST_F(JsonClassNodes, ParseErrorIsWrittenToTheDebugLog)
{
   // The level is process-wide, so it is put back after the run, as is the writer, before anything
   // is checked.
   int level = ovlog_get_debug_level_tag(L"ovsl");
   ovlog_set_debug_level_tag(L"ovsl", 5);
   ovlog_set_debug_writer(CaptureDebugLine);
   // The script passes JsonParse a text whose string never ends. The column counts characters, not
   // bytes: [ 1 , blank, quote and the two-byte letter make 6. The failure is only logged; the
   // script gets null and runs on.
   OVSL_VM *vm = CompileVM("return JsonParse(\"[1, \\\"\xC3\xA9\") == null;");
   bool success = vm->run();
   ovlog_set_debug_writer(nullptr);
   ovlog_set_debug_level_tag(L"ovsl", level);
   EXPECT_EQ(Outcome(vm, success), "true");
   EXPECT_EQ(s_debugLine, L"ovsl: JsonParse: JSON parsing error at line 1, column 6 (premature end of input near '\"\xE9')");
   delete vm;
}
