// Object search against the loaded module: each criterion alone and
// together, the visibility every match needs, and the refused requests.
#include "object-tree-fixture.h"

#include <string>

class ObjectSearchTest : public ObjectTreeTest
{
};

TEST_F(ObjectSearchTest, EachCriterionSelectsOnlyVisibleMatches)
{
   ObjectTree &t = tree();
   std::string alpha = std::to_string(t.siteAlpha->getId());
   struct Case
   {
      const char *what;
      const ApiUser &user;
      std::string body;
      std::set<uint32_t> expected;
   };
   const Case cases[] = {
       {"name, letter case aside", t.reader, R"({"name":"DB-0"})", ids({t.db})},
       {"name matching an alias", t.reader, R"({"name":"orth"})", ids({t.siteAlpha})},
       {"an unreadable match is left out", t.reader, R"({"name":"vault"})", {}},
       {"address", t.reader, R"({"ipAddress":"10.77.0.1"})", ids({t.web})},
       {"class, letter case aside", t.reader, R"({"class":["NODE"]})", ids({t.web, t.db, t.edge})},
       {"classes as a set", t.limited, R"({"class":["Node","Container"]})", ids({t.rack, t.web})},
       {"zone", t.reader, R"({"zoneUIN":7})", ids({t.edge})},
       {"ancestor at any depth", t.reader, R"({"parent":)" + alpha + "}", ids({t.rack, t.web, t.db, t.emptyShelf})},
       {"ancestor as a numeric string", t.reader, R"({"parent":")" + alpha + R"(","class":["Node"]})", ids({t.web, t.db})},
       {"every criterion must hold", t.reader, R"({"parent":)" + alpha + R"(,"name":"web","ipAddress":"10.77.0.2"})", {}},
       {"a user with every right sees every object", t.owner, R"({"name":"vault"})", ids({t.vault})},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = Post(c.user, "/v1/objects/search", c.body);
      ASSERT_EQ(reply.status, 200) << c.what << ": " << reply.body;
      EXPECT_EQ(ids(reply.json.get()), c.expected) << c.what << ": " << reply.body;
   }
   ApiReply one = Post(t.reader, "/v1/objects/search", R"({"name":"db-01"})");
   EXPECT_NE(json_object_get(json_array_get(one.json.get(), 0), "effectiveRights"), nullptr) << one.body;
}

TEST_F(ObjectSearchTest, RequestsWithoutCriteriaOrWithBadOnesAreRefused)
{
   ObjectTree &t = tree();
   struct Case
   {
      std::string body;
      const char *reason;
   };
   const Case cases[] = {
       {R"({"class":[]})", "At least one search criteria should be set"},
       {R"({"name":"","parent":0,"zoneUIN":"0"})", "At least one search criteria should be set"},
       {R"({"class":["Nonsense"]})", "Invalid object class"},
       {R"({"class":["Generic"]})", "Invalid object class"},
       {R"({"class":["Node",5]})", "Invalid object class"},
       {R"({"ipAddress":"10.77.x"})", "Invalid IP address"},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = Post(t.reader, "/v1/objects/search", c.body);
      EXPECT_EQ(reply.status, 400) << c.body;
      EXPECT_EQ(Reason(reply), c.reason) << c.body;
   }
   ApiReply empty = Request(t.reader, "POST", "/v1/objects/search");
   EXPECT_EQ(empty.status, 400);
   EXPECT_EQ(empty.body, "");
}
