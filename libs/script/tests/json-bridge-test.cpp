// Script values and JSON nodes: round trips through both conversions, the
// depth limits, key lengths, and the JSON classes' nodes shared rather than
// copied.
#include "value-test-helpers.h"
#include "vm-test-helpers.h"
#include <ovlog.h>
#include <jansson.h>
#include <cwchar>
#include <string>

namespace
{
json_t *Parse(const char *text)
{
   json_error_t error;
   json_t *json = json_loads(text, JSON_DECODE_ANY, &error);
   EXPECT_NE(json, nullptr) << text << ": " << error.text;
   return json;
}

std::string Dump(json_t *json)
{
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
   OVSL_Value *value = m_vm.createValueFromJson(json, 16);
   json_t *back = value->toJson(16);
   EXPECT_TRUE(json_equal(back, json)) << Dump(back);
   json_decref(back);
   json_decref(json);
   release(value);
}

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
   } cases[] = {{"7", "int64:7"}, {"-1", "int64:-1"}, {"2.5", "real:2.5"}, {"true", "boolean:true"},
                {"false", "boolean:false"}, {"null", "null:"}, {"\"abc\"", "string:abc"}, {"[]", "array:[]"}};
   for (const auto &c : cases)
   {
      json_t *json = Parse(c.json);
      OVSL_Value *value = m_vm.createValueFromJson(json, 16);
      EXPECT_EQ(Describe(value), c.value) << c.json;
      release(value);
      json_decref(json);
   }
   OVSL_Value *absent = m_vm.createValueFromJson(nullptr, 16);
   EXPECT_TRUE(absent->isNull());
   release(absent);
}

TEST_F(ValueTest, ScriptScalarsBecomeTheirJsonTypes)
{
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
   json_decref(json);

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
   array->set(0, m_vm.createObjectValue(&g_ovslJsonObjectClass, json_incref(node)));
   array->set(1, OVSLJsonShallowValue(json_object_get(node, "deep"), &m_vm));
   OVSL_Value *value = m_vm.createValue(array);
   EXPECT_EQ(node->refcount, 2u);

   json_t *json = value->toJson(1);
   EXPECT_EQ(json_array_get(json, 0), node);
   EXPECT_EQ(json_array_get(json, 1), json_object_get(node, "deep"));
   EXPECT_EQ(Dump(json), "[{\"deep\":[[[1]]]},[[[1]]]]");
   json_decref(json);

   m_vm.releaseValue(value);
   EXPECT_EQ(node->refcount, 1u);
   EXPECT_EQ(json_object_get(node, "deep")->refcount, 1u);
   json_decref(node);
}

namespace
{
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
   int level = ovlog_get_debug_level_tag(L"ovsl");
   ovlog_set_debug_level_tag(L"ovsl", 5);
   ovlog_set_debug_writer(CaptureDebugLine);
   OVSL_VM *vm = CompileVM("return JsonParse(\"[1, \\\"\xC3\xA9\") == null;");
   bool success = vm->run();
   ovlog_set_debug_writer(nullptr);
   ovlog_set_debug_level_tag(L"ovsl", level);
   EXPECT_EQ(Outcome(vm, success), "true");
   EXPECT_EQ(s_debugLine, L"ovsl: JsonParse: JSON parsing error at line 1, column 6 (premature end of input near '\"\xE9')");
   delete vm;
}
