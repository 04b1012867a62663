// Object listing and the reads of one object against the loaded module: the
// top-level objects of each user and the children of a parent, the summary
// and effective-rights forms, the full form with credentials only for who
// may see them, children and sub-trees with class filters and depth limits,
// and the status explanation as the object builds it.
#include "object-tree-fixture.h"

#include <string>

namespace
{
// Reads the object endpoints over HTTP as users with different rights and compares each answer
// with the objects of the fixture's tree. Every test takes the tree, requests a path as one of its
// users and checks the status before looking into the JSON. Lists are mostly compared as sets of
// identifiers, so the order of elements does not matter. The helpers below and Jansson's getters
// hand out borrowed pointers into a reply's document, so the reply has to stay in scope while they
// are used.
std::string Dump(json_t *value)
{
   // Sorted keys make two equal documents give equal text whatever order their members were added
   // in. JSON_ENCODE_ANY admits values that are neither array nor object. On failure json_dumps
   // returns null, from which a std::string must not be built, hence the empty text.
   char *text = json_dumps(value, JSON_COMPACT | JSON_SORT_KEYS | JSON_ENCODE_ANY);
   std::string result = (text != nullptr) ? text : "";
   free(text);
   return result;
}

// How deep the "children" members nest below the array's first element.
int NestingDepth(json_t *array)
{
   int depth = 0;
   // The size of null or of a non-array is 0, so an element without "children" ends the walk.
   // [{"children":[{}]}] counts 1 for the outer array and 2 for the inner one, then meets null and
   // returns 2. First elements alone are followed, which suits an unbranched chain.
   while (json_array_size(array) > 0)
   {
      depth++;
      array = json_object_get(json_array_get(array, 0), "children");
   }
   return depth;
}

// Returns a borrowed element or null when none matches. Jansson's getters accept that null and
// answer null again, so a lookup chained onto a missing element does not crash but looks like a
// missing member.
json_t *ElementWithId(json_t *array, uint32_t id)
{
   size_t index;
   json_t *element;
   json_array_foreach(array, index, element)
   {
      if (json_integer_value(json_object_get(element, "id")) == id)
         return element;
   }
   return nullptr;
}
} // namespace

class ObjectReadTest : public ObjectTreeTest
{
};

TEST_F(ObjectReadTest, ListingShowsEachUsersTopObjectsOrTheReadableChildrenOfAParent)
{
   ObjectTree &t = tree();
   struct Case
   {
      const char *what;
      // A reference to the user held by the tree, which outlives the table.
      const ApiUser &user;
      std::string query;
      std::set<uint32_t> expected;
   };
   // The parent 4000000000 still fits into 32 bits, so it counts as a well-formed identifier that
   // names nothing and gives an empty list with status 200. The same number in the path of a
   // single object gives 404 in a later test.
   const Case cases[] = {
       {"reader's top objects", t.reader, "", ids({t.siteAlpha, t.siteBeta, t.board, t.chain[0]})},
       {"limited's top object lies below an unreadable site", t.limited, "", ids({t.rack})},
       {"delegated read shows nothing by itself", t.viewer, "", ids({t.board})},
       {"children of a parent, the unreadable one skipped", t.reader, "?parent=" + std::to_string(t.siteAlpha->getId()),
        ids({t.rack, t.db, t.emptyShelf})},
       {"a parent given in hexadecimal", t.reader, "?parent=0x" + [&] {
           // A 32-bit identifier takes at most 8 hexadecimal digits and the terminator, so 16
           // characters suffice.
           char hex[16];
           snprintf(hex, sizeof(hex), "%x", t.siteAlpha->getId());
           return std::string(hex);
        }(),
        ids({t.rack, t.db, t.emptyShelf})},
       {"the parent's readability is not asked", t.limited, "?parent=" + std::to_string(t.siteAlpha->getId()), ids({t.rack})},
       {"a parent that names no object", t.reader, "?parent=4000000000", {}},
       {"a filter matching an alias, letter case aside", t.reader, "?filter=NORTH", ids({t.siteAlpha})},
       {"a filter on the children of a parent", t.reader, "?filter=-01&parent=" + std::to_string(t.siteAlpha->getId()), ids({t.db})},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = Get(c.user, "/v1/objects" + c.query);
      ASSERT_EQ(reply.status, 200) << c.what << ": " << reply.body;
      EXPECT_EQ(ids(reply.json.get()), c.expected) << c.what << ": " << reply.body;
   }
}

TEST_F(ObjectReadTest, SummariesCarryTheirFieldsAndTheUsersThirtyTwoRights)
{
   ObjectTree &t = tree();
   ApiReply reply = Get(t.reader, "/v1/objects?parent=" + std::to_string(t.siteAlpha->getId()));
   ASSERT_EQ(reply.status, 200);
   json_t *db = ElementWithId(reply.json.get(), t.db->getId());
   ASSERT_NE(db, nullptr) << reply.body;
   std::string keys;
   const char *key;
   json_t *value;
   // Joining the keys as they are iterated pins the order as well as the set: an added, missing or
   // moved member changes the text. Each key is followed by a space, so the expected text ends
   // with one too.
   json_object_foreach(db, key, value)
   {
      keys += std::string(key) + " ";
   }
   EXPECT_EQ(keys, "id guid class name alias category timestamp status ipAddress isInMaintenanceMode isMaintenanceApplicable "
                   "isMaintenanceScheduled effectiveRights ");
   EXPECT_STREQ(json_string_value(json_object_get(db, "class")), "Node");
   // For a missing or null alias json_string_value returns a null pointer, which EXPECT_STREQ does
   // not take as equal to "". The member must therefore be there as an empty string.
   EXPECT_STREQ(json_string_value(json_object_get(db, "alias")), "") << "no alias is the empty text";
   EXPECT_STREQ(json_string_value(json_object_get(json_object_get(db, "ipAddress"), "address")), "10.77.0.2");
   EXPECT_TRUE(json_is_string(json_object_get(db, "timestamp")));
   // json_is_null is false for a missing member, so the container's summary has to carry
   // "ipAddress" with an explicit JSON null.
   EXPECT_TRUE(json_is_null(json_object_get(ElementWithId(reply.json.get(), t.rack->getId()), "ipAddress")));

   json_t *rights = json_object_get(db, "effectiveRights");
   EXPECT_EQ(json_object_size(rights), 32u);
   EXPECT_TRUE(json_is_true(json_object_get(rights, "read")));
   // json_is_false also fails on a missing member: a right the user lacks must be listed as false,
   // not left out.
   for (const char *name : {"modify", "delegatedRead", "readCredentials", "executeScript", "readDataCollectionConfig"})
      EXPECT_TRUE(json_is_false(json_object_get(rights, name))) << name;

   ApiReply asOwner = Get(t.owner, "/v1/objects?parent=" + std::to_string(t.siteAlpha->getId()));
   json_t *allRights = json_object_get(ElementWithId(asOwner.json.get(), t.db->getId()), "effectiveRights");
   // The size must be asserted first, because iterating over a null or empty object runs no step
   // and the loop below would pass without checking anything.
   ASSERT_EQ(json_object_size(allRights), 32u) << asOwner.body;
   json_object_foreach(allRights, key, value)
   {
      EXPECT_TRUE(json_is_true(value)) << key;
   }
}

TEST_F(ObjectReadTest, DetailsAreTheObjectsOwnFormWithCredentialsOnlyForTheirReader)
{
   ObjectTree &t = tree();
   ApiUser keyHolder = NewUser();
   t.web->setUserAccess(keyHolder.id, OBJECT_ACCESS_READ | OBJECT_ACCESS_READ_CREDENTIALS);

   ApiReply plain = Get(t.reader, path(t.web));
   ASSERT_EQ(plain.status, 200) << plain.body;
   EXPECT_EQ(json_integer_value(json_object_get(plain.json.get(), "id")), t.web->getId());
   EXPECT_TRUE(json_is_true(json_object_get(json_object_get(plain.json.get(), "effectiveRights"), "read")));
   // A null pointer means that the member is absent. A password sent as JSON null or as empty text
   // would give a non-null pointer and fail here.
   EXPECT_EQ(json_object_get(plain.json.get(), "sshPassword"), nullptr) << "a reader sees no credentials";

   ApiReply withKeys = Get(keyHolder, path(t.web));
   ASSERT_EQ(withKeys.status, 200) << withKeys.body;
   EXPECT_NE(json_object_get(withKeys.json.get(), "sshPassword"), nullptr) << "readCredentials shows them";
   EXPECT_TRUE(json_is_true(json_object_get(json_object_get(withKeys.json.get(), "effectiveRights"), "readCredentials")));
}

TEST_F(ObjectReadTest, AnAddressedObjectMustBeNamedExistAndBeReadable)
{
   ObjectTree &t = tree();
   // Each tail runs the whole table, so the object itself and its three sub-resources must refuse
   // the same identifiers with the same statuses.
   for (const char *tail : {"", "/children", "/sub-tree", "/status-explanation"})
   {
      struct Case
      {
         const ApiUser &user;
         std::string path;
         int status;
      };
      // 4000000000 is below 4294967296 and so reaches the lookup, ending in 404. 2^32 plus the
      // site's identifier is refused with 400; cut to 32 bits it would name the site, which the
      // reader may see. The limited user gets 403 for the same site whose readable children the
      // listing shows with "?parent=".
      const Case cases[] = {
          {t.reader, "/v1/objects/0" + std::string(tail), 400},
          {t.reader, "/v1/objects/12abc" + std::string(tail), 400},
          {t.reader, "/v1/objects/4000000000" + std::string(tail), 404},
          // Past 32 bits or below zero: never another object by wrapping round.
          {t.reader, "/v1/objects/" + std::to_string((1ull << 32) + t.siteAlpha->getId()) + tail, 400},
          {t.reader, "/v1/objects/-1" + std::string(tail), 400},
          {t.limited, path(t.siteAlpha, tail), 403},
          {t.reader, path(t.vault, tail), 403},
      };
      for (const Case &c : cases)
      {
         ApiReply reply = Get(c.user, c.path);
         EXPECT_EQ(reply.status, c.status) << c.path;
         EXPECT_EQ(reply.body, "") << c.path;
      }
   }
}

TEST_F(ObjectReadTest, ChildrenPassTheClassSetAndTheNameFilter)
{
   ObjectTree &t = tree();
   struct Case
   {
      const char *query;
      std::set<uint32_t> expected;
   };
   // Class names match whatever their letter case, several are joined by "or", and a class and a
   // filter must both hold. With "Nonsense,Generic" the result is the same as with no class. The
   // node inside the rack never appears for "node", as direct children alone are listed.
   const Case cases[] = {
       {"", ids({t.rack, t.db, t.emptyShelf})},
       {"?class=node", ids({t.db})},
       {"?class=Node,Container", ids({t.rack, t.db, t.emptyShelf})},
       {"?class=Nonsense,Generic", ids({t.rack, t.db, t.emptyShelf})},
       {"?class=Container&filter=SHELF", ids({t.emptyShelf})},
   };
   for (const Case &c : cases)
   {
      ApiReply reply = Get(t.reader, path(t.siteAlpha, "/children") + c.query);
      ASSERT_EQ(reply.status, 200) << c.query;
      EXPECT_EQ(ids(reply.json.get()), c.expected) << c.query << ": " << reply.body;
   }
   // The class leaves the database node as the sole element, so index 0 is certain. "accessList"
   // tells the forms apart, since it is not among the summary's members.
   ApiReply full = Get(t.reader, path(t.siteAlpha, "/children?class=Node"));
   EXPECT_NE(json_object_get(json_array_get(full.json.get(), 0), "accessList"), nullptr) << "children come in the full form";
   EXPECT_NE(json_object_get(json_array_get(full.json.get(), 0), "effectiveRights"), nullptr);
}

TEST_F(ObjectReadTest, SubTreesNestVisibleChildrenKeepContainersHoldingAClassAndStopAtTheDepthLimit)
{
   ObjectTree &t = tree();
   ApiReply whole = Get(t.reader, path(t.siteAlpha, "/sub-tree"));
   ASSERT_EQ(whole.status, 200);
   // This also backs the check that the empty shelf has no "children": were the shelf itself
   // missing, that lookup would give null as well.
   EXPECT_EQ(ids(whole.json.get()), ids({t.rack, t.db, t.emptyShelf})) << whole.body;
   json_t *rack = ElementWithId(whole.json.get(), t.rack->getId());
   EXPECT_EQ(ids(json_object_get(rack, "children")), ids({t.web})) << whole.body;
   EXPECT_EQ(json_object_get(ElementWithId(whole.json.get(), t.emptyShelf->getId()), "children"), nullptr)
       << "no children member without children";
   EXPECT_NE(json_object_get(rack, "effectiveRights"), nullptr);

   ApiReply nodes = Get(t.reader, path(t.siteAlpha, "/sub-tree?class=Node"));
   // The rack is no node, yet it stays because the web node lies below it.
   EXPECT_EQ(ids(nodes.json.get()), ids({t.rack, t.db})) << "the empty shelf holds no node: " << nodes.body;

   ApiReply shallow = Get(t.reader, path(t.siteAlpha, "/sub-tree?class=Node&maxDepth=1"));
   // With a limit of 1 the rack's children are not reached, so nothing justifies keeping the rack,
   // while the database node matches by itself.
   EXPECT_EQ(ids(shallow.json.get()), ids({t.db})) << "the rack's node lies beyond the limit: " << shallow.body;

   EXPECT_EQ(Get(t.reader, path(t.siteAlpha, "/sub-tree?maxDepth=0")).body, "[]");

   struct DepthCase
   {
      const char *query;
      int depth;
   };
   // Without a parameter 10 levels come back, and 500 is held down to 100. The chain has to be
   // longer than 100 levels below its first object, or its own end could not be told from the cap.
   const DepthCase depths[] = {{"", 10}, {"?maxDepth=3", 3}, {"?maxDepth=100", 100}, {"?maxDepth=500", 100}};
   for (const DepthCase &c : depths)
   {
      ApiReply chain = Get(t.reader, path(t.chain[0], "/sub-tree") + c.query);
      ASSERT_EQ(chain.status, 200) << c.query;
      EXPECT_EQ(NestingDepth(chain.json.get()), c.depth) << c.query;
   }
}

TEST_F(ObjectReadTest, StatusExplanationIsTheObjectsOwnAnswer)
{
   ObjectTree &t = tree();
   ApiReply reply = Get(t.reader, path(t.siteAlpha, "/status-explanation"));
   ASSERT_EQ(reply.status, 200);
   // The object is asked directly in the same process, and the test owns the returned reference,
   // hence the json_decref.
   json_t *own = t.siteAlpha->buildStatusExplanation();
   EXPECT_EQ(Dump(reply.json.get()), Dump(own));
   json_decref(own);
   // Guards the comparison above, which would also hold for two values that both dump as empty
   // text.
   EXPECT_NE(json_object_get(reply.json.get(), "status"), nullptr) << reply.body;
}
