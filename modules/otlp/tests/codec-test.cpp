// The module's conversions as tables: attribute values to text and JSON,
// OTLP JSON ids back to their bytes, numbers to the text items get, and
// the instance keys and names of prototypes; then the encodings a request
// may come in, through the server.
#include "otlp-fixture.h"
#include "otlp-codec.h"
#include "otlp-instances.h"

#include <ovbase64.h>

#include <cmath>
#include <limits>

namespace
{
otlp_common::AnyValue Strings(std::initializer_list<const char *> texts)
{
   otlp_common::AnyValue value;
   for (const char *text : texts)
      value.mutable_array_value()->add_values()->set_string_value(text);
   return value;
}
} // namespace

TEST(OtlpCodec, AnyValuesBecomeTextAndJson)
{
   // The keys are added as z, a, none so that a conversion that sorted them would fail, and the
   // last pair has no value, which must become a JSON null.
   otlp_common::AnyValue nested;
   auto pair = nested.mutable_kvlist_value()->add_values();
   pair->set_key("z");
   pair->mutable_value()->set_int_value(1);
   pair = nested.mutable_kvlist_value()->add_values();
   pair->set_key("a");
   pair->mutable_value()->set_double_value(0.25);
   nested.mutable_kvlist_value()->add_values()->set_key("none");

   struct Case
   {
      const char *label;
      otlp_common::AnyValue value;
      std::string text;
      std::string json;
   };
   std::vector<Case> cases(8);
   // Each row is assigned as a whole before its value is set, since the assignment replaces the
   // value too.
   cases[0] = {"string", {}, "db1-prod", "\"db1-prod\""};
   cases[0].value.set_string_value("db1-prod");
   cases[1] = {"bool", {}, "true", "true"};
   cases[1].value.set_bool_value(true);
   cases[2] = {"integer", {}, "-42", "-42"};
   cases[2].value.set_int_value(-42);
   // Text and JSON differ for a double: the text has six fixed decimals, the JSON number only the
   // digits it needs.
   cases[3] = {"double", {}, "1.500000", "1.5"};
   cases[3].value.set_double_value(1.5);
   cases[4] = {"bytes", {}, "0aff", "\"0aff\""};
   cases[4].value.set_bytes_value(std::string("\x0a\xff", 2));
   cases[5] = {"array", Strings({"a", "b"}), "[\"a\",\"b\"]", "[\"a\",\"b\"]"};
   cases[6] = {"key-value list, keys in order", nested, "{\"z\":1,\"a\":0.25,\"none\":null}", "{\"z\":1,\"a\":0.25,\"none\":null}"};
   cases[7] = {"nothing set", {}, "", "null"};
   for (const Case &c : cases)
   {
      EXPECT_EQ(AnyValueToString(c.value), c.text) << c.label;
      json_t *json = AnyValueToJson(c.value);
      // JSON_ENCODE_ANY is needed because most rows are bare scalars, for which json_dumps
      // otherwise returns no text. JSON_PRESERVE_ORDER makes the key order comparable.
      char *text = json_dumps(json, JSON_COMPACT | JSON_PRESERVE_ORDER | JSON_ENCODE_ANY);
      EXPECT_EQ(std::string(text), c.json) << c.label;
      free(text);
      json_decref(json);
   }
   // JSON has no notation for NaN, so the conversion must yield a JSON null that can still be
   // placed in an object or array.
   otlp_common::AnyValue notANumber;
   notANumber.set_double_value(std::numeric_limits<double>::quiet_NaN());
   json_t *json = AnyValueToJson(notANumber);
   EXPECT_TRUE(json_is_null(json));
   json_decref(json);
}

TEST(OtlpCodec, HexIdsOfJsonRequestsAreRestored)
{
   // Does to an id what the JSON parser does to a bytes field. Hexadecimal digits are all base64
   // characters, so the decoding succeeds and gives wrong bytes instead of an error.
   auto base64Decoded = [](const std::string &text)
   {
      std::vector<uint8_t> bytes;
      EXPECT_TRUE(Base64Decode(text.c_str(), &bytes)) << text;
      return std::string(bytes.begin(), bytes.end());
   };
   std::string sixteen = "\x01\x23\x45\x67\x89\xab\xcd\xef\x01\x23\x45\x67\x89\xab\xcd\xef";
   struct Case
   {
      const char *label;
      std::string decoded;
      size_t byteCount;
      std::string expected;
   };
   // The first two rows reach RestoreHexId as 24 and 12 bytes and are restored, in either letter
   // case. The third is already 16 bytes long and fails the length test. The fourth passes that
   // test but holds a "g", so it must come back unchanged. The empty field stays empty.
   const Case cases[] = {
       {"32 hex digits", base64Decoded("0123456789ABCDEF0123456789abcdef"), 16, sixteen},
       {"16 hex digits of a span", base64Decoded("0123456789abcdef"), 8, sixteen.substr(0, 8)},
       {"real base64 of 16 bytes", base64Decoded("ASNFZ4mrze8BI0VniavN7w=="), 16, sixteen},
       {"32 characters, one not hexadecimal", base64Decoded("0123456789abcdef0123456789abcdeg"),
        16, base64Decoded("0123456789abcdef0123456789abcdeg")},
       {"empty", "", 16, ""},
   };
   for (const Case &c : cases)
   {
      std::string field = c.decoded;
      RestoreHexId(&field, c.byteCount);
      EXPECT_EQ(field, c.expected) << c.label;
   }
}

TEST(OtlpCodec, NumbersBecomeItemValues)
{
   // 0.1 and 1.0 / 3 show the limit of 15 significant digits, which hides the binary rounding. A
   // large value may take an exponent, while a tiny one is written out in plain decimals.
   const std::pair<double, const wchar_t *> cases[] = {
       {5, L"5"},         {0.1, L"0.1"}, {2.5e21, L"2.5e+21"}, {1.0 / 3, L"0.333333333333333"}, {-12.75, L"-12.75"},
       {1e-20, L"0.00000000000000000001"}, {std::numeric_limits<double>::infinity(), L"inf"},
   };
   for (const auto &c : cases)
      EXPECT_STREQ(FormatMetricValue(c.first).cstr(), c.second) << c.first;
}

TEST(OtlpCodec, InstanceKeysAndNames)
{
   AttributeMap attributes{{"method", "GET"}, {"status", "200"}};
   // The empty entry between the commas is dropped, but "missing" stays a key although no
   // attribute has that name.
   OTelPrototypeSpec listed = ParsePrototypeSpec(L"app.*;method,,missing;%{method} %{status} %{other}");
   EXPECT_STREQ(listed.pattern.cstr(), L"app.*");
   ASSERT_EQ(listed.keys, (std::vector<std::string>{"method", "missing"}));
   String key = BuildInstanceKey("app.requests", attributes, listed.keys);
   // A listed key without an attribute still adds its colon, so positions in the key do not shift.
   // The status is not listed and therefore absent here, yet the template below may use it.
   EXPECT_STREQ(key.cstr(), L"app.requests:GET:");
   // A placeholder for an absent attribute stays in the name as written.
   EXPECT_STREQ(BuildInstanceDisplayName(listed, key, attributes).cstr(), L"GET 200 %{other}");

   OTelPrototypeSpec unlisted = ParsePrototypeSpec(L"metric");
   // Given in reverse so that the result shows key order: a's 1 comes before b's 2. Without a
   // template the display name is the key itself.
   AttributeMap unordered{{"b", "2"}, {"a", "1"}};
   String all = BuildInstanceKey("metric", unordered, unlisted.keys);
   EXPECT_STREQ(all.cstr(), L"metric:1:2");
   EXPECT_STREQ(BuildInstanceDisplayName(unlisted, all, unordered).cstr(), L"metric:1:2");

   // The digest takes the key as UTF-16: a character above the BMP is two units.
   EXPECT_EQ(ToUtf16(L"a\U0001F600").size(), 3u);
   // The same metric and key on two nodes must not share a cache entry.
   EXPECT_NE(InstanceCacheKey(1, "m", String(L"m:x")), InstanceCacheKey(2, "m", String(L"m:x")));
   // 32 characters means the raw SHA-256 digest, not its hexadecimal text.
   EXPECT_EQ(InstanceCacheKey(1, "m", String(L"m:x")).size(), 32u);
}

class OtlpEncodingTest : public OtlpTest
{
};

TEST_F(OtlpEncodingTest, ContentTypesAndBadBodies)
{
   auto gauge = AddItem(L"enc.gauge");
   otlp_collector_metrics::ExportMetricsServiceRequest request;
   AddPoint(AddMetric(&request, "enc.gauge")->mutable_gauge()->mutable_data_points(), 7, T0);
   std::string json = Encode(request, Encoding::Json);

   ApiReply charset = Request(pusher, "POST", "/otlp-backend/v1/metrics", json, "application/json; charset=utf-8");
   EXPECT_EQ(charset.status, 200) << charset.body;
   // A fully accepted request leaves the response message empty, which as JSON is a bare object.
   EXPECT_EQ(charset.body, "{}");
   EXPECT_EQ(LastValue(gauge), L"7");

   ApiReply unknown = Request(pusher, "POST", "/otlp-backend/v1/metrics",
                              json.substr(0, json.size() - 1) + ",\"futureField\":{\"x\":1}}", "application/json");
   EXPECT_EQ(unknown.status, 200) << "fields the message lacks are ignored";

   for (const char *path : {"/otlp-backend/v1/metrics", "/otlp-backend/v1/logs"})
   {
      // Each 0xff byte announces another byte of the field tag, so the input ends in the middle of
      // the tag and cannot be parsed.
      ApiReply garbage = Request(pusher, "POST", path, "\xff\xff\xff", "application/x-protobuf");
      EXPECT_EQ(garbage.status, 400) << path;
      // Compared as exact text, including the space after the colon that json_dumps writes with
      // flags 0.
      EXPECT_EQ(garbage.body, "{\"reason\": \"Invalid request payload\"}") << path;
      EXPECT_EQ(Request(pusher, "POST", path, "{not json", "application/json").status, 400) << path;
      EXPECT_EQ(Request(pusher, "POST", path, "", "application/json").status, 400) << path << ": an empty body";
      EXPECT_EQ(Request(pusher, "POST", path, "x", "text/plain").status, 415) << path;
      // The body is valid here, so the 401 can only come from the user.
      EXPECT_EQ(Request(ApiUser(), "POST", path, json, "application/json").status, 401) << path;
   }
   EXPECT_EQ(Get(ApiUser(), "/v1/objects/" + std::to_string(node->getId()) + "/otlp-metrics").status, 401);
}
