// Tables as JSON, plain and in extended format.
#include <gtest/gtest.h>
#include "ovtable.h"

#include <jansson.h>

namespace
{
// Turns a JSON value into text that can be compared as a whole. The string from json_dumps is
// copied and then freed here; the reference to the value stays with the caller.
std::string Dump(const json_t *json)
{
   // Compact output has no optional spaces, and keys keep their insertion order, so the expected
   // strings depend on the order in which toJson adds them.
   char *text = json_dumps(json, JSON_COMPACT | JSON_PRESERVE_ORDER);
   std::string result(text);
   free(text);
   return result;
}
} // namespace

TEST(TableJson, PlainAndExtendedForms)
{
   Table t;
   t.setTitle(L"Процессы");
   t.setSource(1);
   t.addColumn(L"PID", 1, L"Process ID", true);
   t.addColumn(L"NAME");
   t.addRow();
   t.set(0, 42u);
   t.set(1, L"orvaned \"core\"");
   t.addRow();
   // The second cell of this row is never set and must come out as null, not as an empty string.
   t.set(0, 7u);

   json_t *json = t.toJson();
   // Cells are written as strings even when set from numbers. A column added by name alone repeats
   // it as display name and gets data type 4.
   EXPECT_EQ(Dump(json), "{\"title\":\"Процессы\",\"source\":1,\"extendedFormat\":false,"
                         "\"columns\":[{\"name\":\"PID\",\"displayName\":\"Process ID\",\"dataType\":1,\"isInstance\":true},"
                         "{\"name\":\"NAME\",\"displayName\":\"NAME\",\"dataType\":4,\"isInstance\":false}],"
                         "\"rows\":[[\"42\",\"orvaned \\\"core\\\"\"],[\"7\",null]]}");
   json_decref(json);

   t.setExtendedFormat(true);
   t.setObjectIdAt(1, 100);
   t.setCellStatusAt(1, 0, 2);
   json = t.toJson();
   // The member is a borrowed reference, so only the root is released below. Unset attributes show
   // their defaults: 0 for object ids, -1 for base row and cell status.
   EXPECT_EQ(Dump(json_object_get(json, "rowAttributes")),
             "[{\"objectId\":0,\"baseRow\":-1,\"cellStatus\":[-1,-1],\"cellObjectId\":[0,0]},"
             "{\"objectId\":100,\"baseRow\":-1,\"cellStatus\":[2,-1],\"cellObjectId\":[0,0]}]");
   json_decref(json);

   Table empty;
   json = empty.toJson();
   EXPECT_EQ(Dump(json), "{\"title\":\"\",\"source\":0,\"extendedFormat\":false,\"columns\":[],\"rows\":[]}");
   json_decref(json);
}
