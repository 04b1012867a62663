// Flags read leniently from documents: JSON booleans, the two words in any
// letter case and integers count; any other value reads as the default.
#include <ovjson.h>

#include <gtest/gtest.h>

namespace
{
TEST(JsonMembers, AFlagThatIsNeitherWordNorIntegerReadsAsTheDefault)
{
   enum Reading
   {
      FALSE,
      TRUE,
      DEFAULT
   };
   struct
   {
      const char *document;
      Reading reading;
   } cases[] = {
       {"true", TRUE},       {"false", FALSE},       {"\"true\"", TRUE}, {"\"TRUE\"", TRUE}, {"\"False\"", FALSE},
       {"1", TRUE},          {"0", FALSE},           {"-3", TRUE},       {"\"yes\"", DEFAULT}, {"\"\"", DEFAULT},
       {"\"truly\"", DEFAULT}, {"\"1\"", DEFAULT},   {"null", DEFAULT},  {"1.5", DEFAULT},   {"[]", DEFAULT},
   };
   for (const auto &c : cases)
   {
      json_t *value = json_loads(c.document, JSON_DECODE_ANY, nullptr);
      ASSERT_NE(value, nullptr) << c.document;
      for (bool defaultValue : {false, true})
      {
         bool expected = (c.reading == DEFAULT) ? defaultValue : (c.reading == TRUE);
         EXPECT_EQ(json_boolean_or(value, defaultValue), expected) << c.document << ", default " << defaultValue;
      }
      json_decref(value);
   }
   EXPECT_TRUE(json_boolean_or(nullptr, true)) << "a missing member";
}
} // namespace
