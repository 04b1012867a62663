// String lists as JSON arrays, empty or with escaped and non-ASCII values.
#include <gtest/gtest.h>
#include "ovstrlist.h"

#include <jansson.h>
#include <string>

namespace
{
std::string Dump(const json_t *json)
{
   char *text = json_dumps(json, JSON_COMPACT | JSON_ENCODE_ANY);
   std::string result(text);
   free(text);
   return result;
}
} // namespace

TEST(StringListJson, ArrayOfValues)
{
   StringList list;
   json_t *json = list.toJson();
   EXPECT_EQ(Dump(json), "[]");
   json_decref(json);
   list.add(L"a\"b");
   list.add(L"");
   list.add(L"ü");
   json = list.toJson();
   EXPECT_EQ(Dump(json), "[\"a\\\"b\",\"\",\"ü\"]");
   json_decref(json);
}
