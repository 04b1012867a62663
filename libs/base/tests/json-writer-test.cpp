// The text writer against jansson's dump of the same document: reals of
// every form the dump rewrites (integral values, exponents of both signs,
// the extremes), values that cannot be JSON, and a document of each kind
// of value nested, with an embedded document and times of both units.
#include <ovjson-writer.h>
#include <ovjson.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace
{
// Takes over the caller's reference and releases it after the dump. The flag lets a bare number be
// dumped, which jansson otherwise refuses as a document.
std::string Dumped(json_t *document)
{
   char *text = json_dumps(document, JSON_ENCODE_ANY);
   std::string result(text);
   free(text);
   json_decref(document);
   return result;
}
} // namespace

TEST(JsonTextWriterTest, RealsAreWrittenInTheDumpsForm)
{
   // Includes the negative zero, whose sign must survive, and the largest, smallest normal and
   // smallest subnormal values.
   const double values[] = {0.0,     -0.0,   1.0,    -3.0,     17.0,    0.1,     0.30000000000000004, 1e21,  5e20, 1e-5,
                            1.5e-7,  1e100,  -1e-300, 123456789012345678.0, 4.1500000000000004, std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min()};
   for (double value : values)
   {
      // A new writer for each value, so that take() returns this one number and nothing else.
      JsonTextWriter out(16);
      out.real(value);
      EXPECT_EQ(out.take(), Dumped(json_real(value))) << value;
   }
   // jansson makes no real from these values, so there is no dump to compare with and the expected
   // text is written out.
   for (double value : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
   {
      JsonTextWriter out(16);
      out.real(value);
      EXPECT_EQ(out.take(), "null") << value;
   }
}

TEST(JsonTextWriterTest, ADocumentIsWrittenAsItIsDumped)
{
   // Gives {"a":1,"b":[true,null]}, an existing document to be placed inside the written one.
   json_t *embedded = json_pack("{s:i,s:[b,n]}", "a", 1, "b", 1);
   JsonTextWriter out(64);
   out.beginObject().name("n").integer(-42).name("t").boolean(true).name("f").boolean(false).name("z").null();
   out.name("w").text(L"w\u00e9\"\n").name("u").textUTF8("u\xe4\xb8\xad").name("none").text(nullptr);
   // The first time counts seconds and the second milliseconds; they differ by 123 ms.
   out.name("s").timestamp(1767225600).name("ms").timestampMs(1767225600123).name("never").timestampMs(0);
   // Empty containers sit directly beside each other and before a number, which shows whether
   // commas are placed right after a container closes.
   out.name("list").beginArray().beginObject().endObject().beginArray().endArray().real(2.5).endArray();
   out.name("doc").document(embedded).name("nodoc").document(nullptr).endObject();

   // Members are added in the order the writer used, because the dump is not sorted and the texts
   // are compared character by character.
   json_t *expected = json_object();
   json_object_set_new(expected, "n", json_integer(-42));
   json_object_set_new(expected, "t", json_true());
   json_object_set_new(expected, "f", json_false());
   json_object_set_new(expected, "z", json_null());
   json_object_set_new(expected, "w", json_string_w(L"w\u00e9\"\n"));
   json_object_set_new(expected, "u", json_string("u\xe4\xb8\xad"));
   json_object_set_new(expected, "none", json_null());
   json_object_set_new(expected, "s", json_timestamp_or_null(1767225600));
   json_object_set_new(expected, "ms", json_timestamp_ms_or_null(1767225600123));
   json_object_set_new(expected, "never", json_timestamp_ms_or_null(0));
   json_object_set_new(expected, "list", json_pack("[{},[],f]", 2.5));
   // The object takes over the embedded document here, so it is released with the whole by Dumped.
   // The writer must therefore leave its reference count unchanged.
   json_object_set_new(expected, "doc", embedded);
   json_object_set_new(expected, "nodoc", json_null());
   EXPECT_EQ(out.take(), Dumped(expected));
}
