// Object queries against the loaded module: results with their fields, the
// requesting user's rights holding inside the script, and the refused and
// failed queries.
#include "object-tree-fixture.h"

#include <string>

class ObjectQueryTest : public ObjectTreeTest
{
};

TEST_F(ObjectQueryTest, AScriptReadsNothingItsUserMayNotRead)
{
   ObjectTree &t = tree();
   std::string vault = std::to_string(t.vault->getId());
   std::string body = R"({"query":"global found; o = FindObject()" + vault +
                      R"(); if (o != null) found = o->comments; else found = \"none\"; return true;","fields":["found"]})";
   ApiReply reply = Post(t.limited, "/v1/objects/query", body);
   ASSERT_EQ(reply.status, 200) << reply.body;
   EXPECT_EQ(ids(reply.json.get()), ids({t.rack, t.web}));
   EXPECT_EQ(reply.body.find("vault"), std::string::npos) << reply.body;
   size_t index;
   json_t *row;
   json_array_foreach(reply.json.get(), index, row)
   {
      EXPECT_STREQ(json_string_value(json_object_get(json_object_get(row, "fields"), "found")), "none") << reply.body;
      EXPECT_NE(json_object_get(json_object_get(row, "object"), "effectiveRights"), nullptr);
   }

   ApiReply asOwner = Post(t.owner, "/v1/objects/query", body);
   EXPECT_NE(asOwner.body.find("vault secret"), std::string::npos) << "the same script run by a user who may read it reads it";
}

TEST_F(ObjectQueryTest, RootInputFieldsOrderAndLimitShapeTheResult)
{
   ObjectTree &t = tree();
   std::string body = R"({"query":"global n = $object->name; return n != $INPUT[\"skip\"];","rootObjectId":)" +
                      std::to_string(t.siteAlpha->getId()) +
                      R"(,"inputFields":{"skip":"db-01"},"fields":["n"],"orderBy":["-n"],"limit":"2"})";
   ApiReply reply = Post(t.reader, "/v1/objects/query", body);
   ASSERT_EQ(reply.status, 200) << reply.body;
   ASSERT_EQ(json_array_size(reply.json.get()), 2u) << reply.body;
   const char *expected[] = {"web-01", "rack-a1"};
   for (size_t i = 0; i < 2; i++)
   {
      json_t *row = json_array_get(reply.json.get(), i);
      EXPECT_STREQ(json_string_value(json_object_get(json_object_get(row, "fields"), "n")), expected[i]) << reply.body;
      EXPECT_STREQ(json_string_value(json_object_get(json_object_get(row, "object"), "name")), expected[i]) << reply.body;
   }
}

TEST_F(ObjectQueryTest, MissingAndFailingQueriesAnswer400)
{
   ObjectTree &t = tree();
   for (const char *body : {R"({})", R"({"query":5})"})
   {
      ApiReply reply = Post(t.reader, "/v1/objects/query", body);
      EXPECT_EQ(reply.status, 400) << body;
      EXPECT_EQ(Reason(reply), "Query not provided") << body;
   }
   ApiReply uncompiled = Post(t.reader, "/v1/objects/query", R"({"query":"return (;"})");
   EXPECT_EQ(uncompiled.status, 400);
   EXPECT_NE(Reason(uncompiled), "") << uncompiled.body;
   ApiReply empty = Request(t.reader, "POST", "/v1/objects/query");
   EXPECT_EQ(empty.status, 400);
   EXPECT_EQ(empty.body, "");
}
