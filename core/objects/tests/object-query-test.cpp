// Object queries over two sites of 1500 containers each, every container
// with a "rank" attribute (its id modulo 7) and a "label" attribute, run as
// the system user and as a user who may read only the first site.
#include "dump-tree.h"
#include "log-capture.h"

#include <ovcore-objects-lookup.h>
#include <ovcore-script-objects-query.h>
#include <ovcore-script-objects.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The tests on script rights match log text that spells this id out as "user 5".
constexpr uint32_t USER = 5;
constexpr uint32_t SITE_A = 1;
constexpr uint32_t SITE_B = 2;
// The children of the sites get ids 10 to 1509 and 2000 to 3499, two ranges that must not meet. As
// 1500 is 7 * 214 + 2, ranks 3 and 4 occur 215 times below a site and the other ranks 214 times;
// the counts written as CHILDREN / 7 + 1 hold for those two ranks only.
constexpr uint32_t CHILDREN = 1500;
constexpr uint32_t FIRST_A_CHILD = 10;
constexpr uint32_t FIRST_B_CHILD = 2000;

// What one query gave back. The rows are null when the query failed, and ids() and value()
// dereference them unchecked, so a test asserts on the rows first.
struct QueryRun
{
   std::unique_ptr<ObjectArray<ObjectQueryResult>> rows;
   std::wstring error;
   std::vector<int> progress;
   std::wstring output;

   std::vector<uint32_t> ids() const
   {
      std::vector<uint32_t> result;
      for (int i = 0; i < rows->size(); i++)
         result.push_back(rows->get(i)->object->getId());
      return result;
   }
   std::wstring value(int row, const wchar_t *column) const
   {
      const wchar_t *text = rows->get(row)->values->get(column);
      return (text != nullptr) ? text : L"<none>";
   }
};

// The defaults ask for the whole store as the system user, without columns, sorting or limit. The
// pointers are borrowed: the input and metadata maps stay the test's own.
struct QueryOptions
{
   uint32_t root = 0;
   uint32_t user = 0;
   bool readAll = false;
   std::vector<const wchar_t *> fields;
   std::vector<const wchar_t *> orderBy;
   uint32_t limit = 0;
   const StringMap *input = nullptr;
   uint32_t contextObject = 0;
   StringMap *metadata = nullptr;
};

// Fills the caller's list and returns it, or null when there are no items, so that the query gets
// no list at all instead of an empty one.
StringList *ListOf(const std::vector<const wchar_t *> &items, StringList *list)
{
   if (items.empty())
      return nullptr;
   for (const wchar_t *item : items)
      list->add(item);
   return list;
}

QueryRun Query(const wchar_t *script, const QueryOptions &options = QueryOptions())
{
   QueryRun run;
   // Both lists and the error buffer live here because the query gets pointers to them; they must
   // last until it returns.
   StringList fields, orderBy;
   wchar_t error[256] = L"";
   run.rows.reset(QueryObjects(script, options.root, options.user, error, 256, [&run](int percent) { run.progress.push_back(percent); },
                               options.readAll, ListOf(options.fields, &fields), ListOf(options.orderBy, &orderBy), options.input,
                               options.contextObject, options.limit, options.metadata,
                               [&run](const wchar_t *text) { run.output += text; }));
   // Copied after the call, as the query writes its message into the local buffer. It stays empty
   // if nothing was written.
   run.error = error;
   return run;
}

class ObjectQuery : public testing::Test
{
 protected:
   // The store is built once and shared by the tests of the suite, so a test that changes an
   // attribute has to put it back before it ends.
   static void SetUpTestSuite()
   {
      auto siteA = Place(std::make_shared<Container>(L"Site A"), SITE_A);
      auto siteB = Place(std::make_shared<Container>(L"Site B"), SITE_B);
      // Linking alternates between the sites (10, 2000, 11, 2001 and so on), so the objects are
      // not made in the order of their ids, which the results are expected to have.
      for (uint32_t i = 0; i < CHILDREN; i++)
      {
         NetObj::linkObjects(siteA, child(FIRST_A_CHILD + i));
         NetObj::linkObjects(siteB, child(FIRST_B_CHILD + i));
      }
      // Access is given on the site alone; its containers are readable to the user through their
      // parent.
      siteA->setUserAccess(USER, ACCESS_READ);
   }
   static void TearDownTestSuite() { ResetObjectStore(); }

   static std::shared_ptr<Container> child(uint32_t id)
   {
      auto object = Place(std::make_shared<Container>((L"box-" + std::to_wstring(id)).c_str()), id);
      // Id 10 gets rank "3", id 13 gets "6" and id 14 starts again at "0". The expected ids in the
      // tests follow from this.
      object->setCustomAttribute(L"rank", SharedString(std::to_wstring(id % 7).c_str()), 0, StateChange::SET);
      // An empty label on all containers lets a script pick those a test has labelled with label
      // != "".
      object->setCustomAttribute(L"label", SharedString(L""), 0, StateChange::SET);
      return object;
   }

   static void setLabel(uint32_t id, const wchar_t *label)
   {
      FindObjectById(id)->setCustomAttribute(L"label", SharedString(label), 0, StateChange::SET);
   }
};

TEST_F(ObjectQuery, VisitsTheObjectsTheUserMayReadBelowTheRoot)
{
   struct Case
   {
      const char *name;
      uint32_t root;
      uint32_t user;
      uint32_t limit;
      // The number of rows expected; with 0 the first and last ids are not looked at.
      size_t count;
      uint32_t first;
      uint32_t last;
   };
   // The system user sees 2 + 3000 objects, up to id 3499. The other user gets site A itself plus
   // its 1500 containers, as the root is included only when the query starts from the whole store.
   // A limit of 5 leaves ids 1, 2, 10, 11 and 12.
   const Case cases[] = {
       {"everything for the system user", 0, 0, 0, 2 + 2 * CHILDREN, SITE_A, FIRST_B_CHILD + CHILDREN - 1},
       {"below a root, without the root", SITE_A, 0, 0, CHILDREN, FIRST_A_CHILD, FIRST_A_CHILD + CHILDREN - 1},
       {"only the readable site for the user", 0, USER, 0, 1 + CHILDREN, SITE_A, FIRST_A_CHILD + CHILDREN - 1},
       {"nothing below a site the user may not read", SITE_B, USER, 0, 0, 0, 0},
       {"a limit without columns keeps the lowest ids", 0, 0, 5, 5, SITE_A, FIRST_A_CHILD + 2},
   };
   for (const Case &c : cases)
   {
      QueryOptions options;
      options.root = c.root;
      options.user = c.user;
      options.limit = c.limit;
      // The script accepts whatever it is run on, so the rows show exactly which objects were
      // visited.
      QueryRun run = Query(L"return true;", options);
      ASSERT_NE(run.rows, nullptr) << c.name;
      std::vector<uint32_t> ids = run.ids();
      ASSERT_EQ(ids.size(), c.count) << c.name;
      EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end())) << c.name;
      if (c.count > 0)
      {
         EXPECT_EQ(ids.front(), c.first) << c.name;
         EXPECT_EQ(ids.back(), c.last) << c.name;
      }
      // With neither fields nor readAll a row carries no values. The check on the first row covers
      // the case that expects no rows.
      EXPECT_EQ(run.rows->get(0) != nullptr ? run.rows->get(0)->values : nullptr, nullptr) << c.name;
   }
}

TEST_F(ObjectQuery, FieldsComeFromGlobalsThenObjectAttributesElseEmpty)
{
   QueryOptions options;
   options.root = SITE_A;
   options.fields = {L"doubled", L"rank", L"missing"};
   QueryRun run = Query(L"global doubled = rank * 2; return rank == 3;", options);
   ASSERT_NE(run.rows, nullptr) << run.error;
   // Rank 3 belongs to ids 10, 17 and so on up to 1508, which makes 215 rows.
   ASSERT_EQ(run.rows->size(), static_cast<int>(CHILDREN / 7 + 1));
   EXPECT_EQ(run.ids()[0], 10u);
   // The global is computed from the attribute of the row's own object: 3 * 2 for id 10.
   EXPECT_EQ(run.value(0, L"doubled"), L"6");
   EXPECT_EQ(run.value(0, L"rank"), L"3");
   EXPECT_EQ(run.value(0, L"missing"), L"");
}

TEST_F(ObjectQuery, AHashMapResultSelectsTheObjectAndGivesColumns)
{
   QueryOptions options;
   options.root = SITE_A;
   options.readAll = true;
   QueryRun run = Query(L"h = { \"twice\": rank * 2 }; return h;", options);
   ASSERT_NE(run.rows, nullptr) << run.error;
   ASSERT_EQ(run.rows->size(), static_cast<int>(CHILDREN));
   // Row 1 is id 11 with rank 4, so "twice" is 8.
   EXPECT_EQ(run.value(1, L"twice"), L"8");
}

TEST_F(ObjectQuery, MetadataSortsRenamesAndHidesColumns)
{
   QueryOptions options;
   options.root = SITE_A;
   options.readAll = true;
   options.limit = 3;
   StringMap metadata;
   options.metadata = &metadata;
   QueryRun hidden = Query(L"global score (visible = \"0\", order = \"desc\") = rank; global shown = 1; return true;", options);
   ASSERT_NE(hidden.rows, nullptr) << hidden.error;
   // Rank 6 is the highest and first found at ids 13, 20 and 27. The limit therefore applies after
   // sorting, since cutting first would leave 10, 11 and 12, and equal ranks stay in id order.
   EXPECT_EQ(hidden.ids(), (std::vector<uint32_t>{13, 20, 27}));
   // A hidden column still sorts the rows but is missing from their values.
   EXPECT_EQ(hidden.value(0, L"score"), L"<none>");
   EXPECT_EQ(hidden.value(0, L"shown"), L"1");
   EXPECT_STREQ(metadata.get(L"score.order"), L"desc");

   options.limit = 0;
   QueryRun named = Query(L"global score (name = \"Score\", order = \"ASC\") = rank; return rank > 4;", options);
   ASSERT_NE(named.rows, nullptr) << named.error;
   // Ranks 5 and 6 pass the filter. Ascending order puts rank 5 first, whose lowest id is 12, and
   // rank 6 last.
   EXPECT_EQ(named.ids()[0], 12u);
   // The column is found under its new name and no longer under the name of the variable.
   EXPECT_EQ(named.value(0, L"Score"), L"5");
   EXPECT_EQ(named.value(0, L"score"), L"<none>");
   EXPECT_EQ(named.value(named.rows->size() - 1, L"Score"), L"6");
}

TEST_F(ObjectQuery, SortingComparesNumbersAsNumbersAndAnythingElseAsText)
{
   // As text "10" would come before "9"; as numbers 9 comes first. "abc" is no number, so it is
   // compared as text and lands after both.
   setLabel(10, L"10");
   setLabel(11, L"9");
   setLabel(12, L"abc");
   QueryOptions options;
   options.root = SITE_A;
   options.fields = {L"label"};
   options.orderBy = {L"label"};
   const wchar_t *script = L"return label != \"\";";
   EXPECT_EQ(Query(script, options).ids(), (std::vector<uint32_t>{11, 10, 12}));
   // A leading minus reverses the order.
   options.orderBy = {L"-label"};
   EXPECT_EQ(Query(script, options).ids(), (std::vector<uint32_t>{12, 10, 11}));
   // Back to the empty label, which the other tests on this store count on.
   for (uint32_t id : {10, 11, 12})
      setLabel(id, L"");
}

TEST_F(ObjectQuery, ProgressRisesOnceForEachPercent)
{
   QueryOptions options;
   options.root = SITE_A;
   QueryRun run = Query(L"return false;", options);
   ASSERT_NE(run.rows, nullptr);
   EXPECT_EQ(run.rows->size(), 0);
   std::vector<int> expected;
   // A successful query reports 1 to 99 and never 100. With 1500 containers no percent is skipped.
   for (int i = 1; i < 100; i++)
      expected.push_back(i);
   EXPECT_EQ(run.progress, expected);
}

TEST_F(ObjectQuery, FailuresGiveNoRowsAndTheErrorText)
{
   QueryOptions options;
   options.root = SITE_A;
   // Id 12 is the first with rank 5, so the script fails on the third container, before one
   // percent is done. That is why the single report is the closing 100.
   QueryRun failed = Query(L"if (rank == 5) return nosuch(); return true;", options);
   EXPECT_EQ(failed.rows, nullptr);
   EXPECT_NE(failed.error, L"");
   EXPECT_EQ(failed.progress, std::vector<int>{100});

   QueryRun uncompiled = Query(L"return (;", options);
   EXPECT_EQ(uncompiled.rows, nullptr);
   EXPECT_NE(uncompiled.error, L"");
}

TEST_F(ObjectQuery, InputContextConstantsAndOutputReachTheScript)
{
   StringMap input;
   input.set(L"wanted", L"4");
   QueryOptions options;
   options.root = SITE_A;
   options.input = &input;
   // Site B lies outside the root, so the context object need not be among the objects visited.
   options.contextObject = SITE_B;
   options.limit = 1;
   // What a run does to them is gone for the next object's run.
   QueryRun run = Query(L"print(\"p\"); trace(1, \"t\"); "
                        L"r = rank == $INPUT[\"wanted\"] && $context != null && CONTAINER == 5 && ROOM == 45 && $isCluster == false; "
                        L"$INPUT[\"wanted\"] = \"0\"; $context = null; $isCluster = 1; return r;",
                        options);
   ASSERT_NE(run.rows, nullptr) << run.error;
   // Id 10 has rank 3, does not match, and overwrites all three variables. Id 11 with rank 4
   // matches only because they were set afresh for its run.
   EXPECT_EQ(run.ids(), std::vector<uint32_t>{11});
   // The run for id 10 writes "p" and then "t" with a line end; the next "p" comes from id 11.
   EXPECT_EQ(run.output.substr(0, 4), L"pt\np");
}

// One VM runs the script for every object: what a run leaves behind, in
// globals or in the attributes it read, is not there for the next object.
TEST_F(ObjectQuery, EachObjectStartsFromTheSameGlobalsAndSeesOnlyItsOwnAttributes)
{
   // Id 11 is neither the first nor the last container, so objects run before and after it must
   // both find no such attribute.
   FindObjectById(FIRST_A_CHILD + 1)->setCustomAttribute(L"extra", SharedString(L"x"), 0, StateChange::SET);
   QueryOptions options;
   options.root = SITE_A;
   options.fields = {L"count"};
   QueryRun counted = Query(L"global count; if (count == null) count = 0; count++; $object = null; return count == 1 && $object == null;", options);
   ASSERT_NE(counted.rows, nullptr) << counted.error;
   EXPECT_EQ(counted.rows->size(), static_cast<int>(CHILDREN));
   // The last row would show 1500 if the global were carried from object to object.
   EXPECT_EQ(counted.value(CHILDREN - 1, L"count"), L"1");
   QueryOptions noFields;
   noFields.root = SITE_A;
   // The same check without a field list, so that the reset of globals does not depend on columns
   // being collected.
   QueryRun uncollected = Query(L"global seen; if (seen != null || $object == null) return false; seen = 1; $object = null; return true;",
                                noFields);
   ASSERT_NE(uncollected.rows, nullptr) << uncollected.error;
   EXPECT_EQ(uncollected.rows->size(), static_cast<int>(CHILDREN));

   // What a run stores is the server's persistent storage, which the runs
   // for later objects read.
   DeletePersistentStorageValue(L"firstRank");
   QueryRun kept = Query(L"if (#firstRank == null) #firstRank = rank; return #firstRank == rank;", options);
   // Deleted before the assertion, which would leave the test on failure and keep the value in
   // storage. Id 10 stores rank 3, so the 215 containers of that rank match.
   DeletePersistentStorageValue(L"firstRank");
   ASSERT_NE(kept.rows, nullptr) << kept.error;
   EXPECT_EQ(kept.rows->size(), static_cast<int>(CHILDREN / 7 + 1));

   QueryRun extra = Query(L"return extra != null;", options);
   ASSERT_NE(extra.rows, nullptr) << extra.error;
   EXPECT_EQ(extra.ids(), std::vector<uint32_t>{FIRST_A_CHILD + 1});
   FindObjectById(FIRST_A_CHILD + 1)->deleteCustomAttribute(L"extra");
}

// A name finds its attribute whether the object keeps a few (in place) or
// many (in a table), and none once the attribute is gone.
TEST_F(ObjectQuery, NamesFindAttributesHoweverManyTheObjectHas)
{
   // Ids 13 and 15. The first grows to six attributes, the second to three.
   const uint32_t many = FIRST_A_CHILD + 3, few = FIRST_A_CHILD + 5;
   for (int i = 1; i <= 4; i++)
      FindObjectById(many)->setCustomAttribute((L"extra" + std::to_wstring(i)).c_str(), SharedString(std::to_wstring(i).c_str()), 0,
                                               StateChange::SET);
   QueryOptions options;
   options.root = SITE_A;
   QueryRun inTable = Query(L"return extra4 == 4 && extra1 == 1 && rank == 6 && label == \"\";", options);
   ASSERT_NE(inTable.rows, nullptr) << inTable.error;
   EXPECT_EQ(inTable.ids(), std::vector<uint32_t>{many});

   // Id 13 goes back to two attributes, so the next query must no longer find extra4 there.
   for (int i = 1; i <= 4; i++)
      FindObjectById(many)->deleteCustomAttribute((L"extra" + std::to_wstring(i)).c_str());
   FindObjectById(few)->setCustomAttribute(L"extra4", SharedString(L"4"), 0, StateChange::SET);
   QueryRun inPlace = Query(L"return extra4 == 4;", options);
   ASSERT_NE(inPlace.rows, nullptr) << inPlace.error;
   EXPECT_EQ(inPlace.ids(), std::vector<uint32_t>{few});
   FindObjectById(few)->deleteCustomAttribute(L"extra4");
}

TEST_F(ObjectQuery, AScriptCannotChangeTheObjectsItReads)
{
   QueryOptions options;
   options.root = SITE_A;
   QueryRun run = Query(L"$object.rank = 99; return true;", options);
   // The assignment fails the whole query instead of being ignored, and id 10, the first object
   // run, keeps its rank.
   EXPECT_EQ(run.rows, nullptr);
   EXPECT_STREQ(FindObjectById(FIRST_A_CHILD)->getCustomAttribute(L"rank").cstr(), L"3");
}
// A node between two containers: "$node" is there for the node's run only.
TEST(ObjectQueryClasses, NodeGlobalsComeAndGoWithTheObjectsClass)
{
   auto site = Place(std::make_shared<Container>(L"site"), 1);
   NetObj::linkObjects(site, Place(std::make_shared<Container>(L"before"), 2));
   NetObj::linkObjects(site, Place(std::make_shared<Node>(L"node", Address(L"10.0.0.1"), 0), 3));
   NetObj::linkObjects(site, Place(std::make_shared<Container>(L"after"), 4));
   QueryOptions options;
   options.root = 1;
   QueryRun run = Query(L"return $node != null && $object != null && $map == null;", options);
   // Reset before the assertions, as a failed one ends the test and would leave these objects to
   // later tests.
   ResetObjectStore();
   ASSERT_NE(run.rows, nullptr) << run.error;
   EXPECT_EQ(run.ids(), std::vector<uint32_t>{3});
}
// A user who may read a dashboards root and one node only, without the node's agent or SNMP
// data: a query the user runs finds, lists and reads no more than that user could.
class ObjectQueryRights : public testing::Test
{
 protected:
   // The scripts and the expected log text below spell these ids out as 102 and 103, so they
   // change together.
   static constexpr uint32_t DASHBOARDS = 101, SECRET = 102, VISIBLE = 103;

   static void SetUpTestSuite()
   {
      Place(std::make_shared<Container>(L"dashboards"), DASHBOARDS)->setUserAccess(USER, ACCESS_READ);
      Place(std::make_shared<Node>(L"secret", InetAddress::INVALID, 0), SECRET)->setComments(L"secret comment");
      Place(std::make_shared<Node>(L"visible", InetAddress::INVALID, 0), VISIBLE)->setUserAccess(USER, ACCESS_READ);
   }
   static void TearDownTestSuite() { ResetObjectStore(); }

   static QueryRun run(const wchar_t *script, uint32_t user, uint32_t contextObject = 0)
   {
      QueryOptions options;
      options.user = user;
      options.contextObject = contextObject;
      return Query(script, options);
   }
};

TEST_F(ObjectQueryRights, ScriptsFindAndListOnlyWhatTheRequestingUserMayRead)
{
   struct Case
   {
      const char *what;
      const wchar_t *script;
      uint32_t contextObject;
   };
   // Each script is true only where the secret node stays hidden. The expected ids also show that
   // the query itself does not visit that node.
   const Case cases[] = {
       {"a node by id", L"return FindObject(102) == null;", 0},
       {"a node by name", L"return FindObject(\"secret\") == null;", 0},
       {"every node", L"return GetAllNodes()->size == 1 && GetAllNodes()[0]->name == \"visible\";", 0},
       {"the context object", L"return $context == null;", SECRET},
   };
   for (const Case &c : cases)
   {
      QueryRun asUser = run(c.script, USER, c.contextObject);
      ASSERT_NE(asUser.rows, nullptr) << c.what << ": " << asUser.error;
      EXPECT_EQ(asUser.ids(), (std::vector<uint32_t>{DASHBOARDS, VISIBLE})) << c.what;
   }
   // The counterpart as the system user: the node, its comments and the context object are there,
   // so the nulls above come from the user's rights.
   QueryRun asSystem = run(L"return FindObject(102)->comments == \"secret comment\" && GetAllNodes()->size == 2 && $context != null;", 0, SECRET);
   ASSERT_NE(asSystem.rows, nullptr) << asSystem.error;
   EXPECT_EQ(asSystem.rows->size(), 3);
}

TEST_F(ObjectQueryRights, AgentAndSnmpReadsAskTheRequestingUsersRights)
{
   // Both reads are tried as a function and as a method of the node.
   for (const wchar_t *read : {L"AgentReadParameter($node, \"Agent.Version\")", L"$node->readAgentParameter(\"Agent.Version\")",
                               L"CreateSNMPTransport($node)", L"$node->createSNMPTransport()"})
   {
      // A new capture for each read, so that a denial logged by an earlier one cannot satisfy the
      // check.
      LogCapture log(7);
      QueryRun asUser = run((std::wstring(L"if ($node == null) return false; return ") + read + L" == null;").c_str(), USER);
      ASSERT_NE(asUser.rows, nullptr) << asUser.error;
      EXPECT_EQ(asUser.ids(), std::vector<uint32_t>{VISIBLE});
      // A null result alone could also mean that the node did not answer; the log line shows that
      // the rights check refused it.
      EXPECT_TRUE(log.contains(L"Access denied: user 5, object visible [103]")) << log.dump();
   }
}
} // namespace
