// Condition objects through their three forms: the client message (read
// back by another condition), JSON, and the rows saved by the syncer and
// loaded by a restart of the object store; the stored forms that a
// condition loads with or refuses, one table; a save that fails on a row
// leaving nothing; and the deletion of its rows. Runs on SQLite and on the
// PostgreSQL test server.
#include "core-db-environment.h"
#include "log-capture.h"
#include "lookup-tree.h"
#include "main-pool-run.h"
#include "persist-test-object.h"
#include "store-restart.h"

#include <ovcore-classes-condition.h>
#include <ovcore-datacoll-table.h>
#include <ovcore-objects-indexes.h>
#include <ovcore-objects-lookup.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <jansson.h>

#include <string>

namespace
{
// The tests share one path: makeCondition fills a condition through a client message, OwnMembers
// turns a condition into comparable text, and that text is compared before and after a copy or a
// restart. Rows are written to real tables, so the teardown has to clear up whatever a test saved.
class ConditionPersistenceTest : public testing::Test
{
 protected:
   void SetUp() override { SetServerFlag(AF_SINGLE_TABLE_PERF_DATA); }
   void TearDown() override
   {
      ResetObjectStore();
      // These are the tables that the node, its table item and the conditions are saved into. A
      // test that saves an object of another class has to add its table here, or its rows reach
      // the next test.
      ClearTables({L"object_properties", L"acl", L"nodes", L"dc_targets", L"items", L"conditions", L"cond_dci_map"});
   }

   // A condition with every setting away from its default and two inputs,
   // the first of a table item.
   std::shared_ptr<ConditionObject> makeCondition()
   {
      // The node comes first because its id is used twice below, as the source object and as the
      // owner of the first input.
      node = Insert(std::make_shared<Node>(L"srv-1", Address(L"10.9.0.1"), 0));
      auto table = new DCTable(7001, L"processes", DCI_ORIGIN_AGENT, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT, nullptr, node,
                               L"processes");
      // The item has to stand on the node under id 7001 before a message is filled from the
      // condition, since the input's type in that message is that of the item found there.
      EXPECT_TRUE(node->addDCObject(table, false, false));
      auto condition = Insert(std::make_shared<ConditionObject>(false));
      condition->setName(L"\u00e9t\u00e9 busy");
      OVCPMessage msg;
      msg.setField(VID_SCRIPT, L"return $1 != null && $2 > 5;");
      msg.setField(VID_ACTIVATION_EVENT, static_cast<uint32_t>(100001));
      msg.setField(VID_DEACTIVATION_EVENT, static_cast<uint32_t>(100002));
      msg.setField(VID_SOURCE_OBJECT, node->getId());
      msg.setField(VID_ACTIVE_STATUS, static_cast<uint16_t>(STATUS_CRITICAL));
      msg.setField(VID_INACTIVE_STATUS, static_cast<uint16_t>(STATUS_WARNING));
      // Each input takes a block of ten field ids from VID_LIST_BASE_4: the item at +0, its node
      // at +1, the function at +2 and the poll count at +3. The first input leaves out +2 and +3,
      // and both read as 0.
      msg.setField(VID_NUM_ITEMS, static_cast<uint32_t>(2));
      msg.setField(VID_LIST_BASE_4, static_cast<uint32_t>(7001));
      msg.setField(VID_LIST_BASE_4 + 1, node->getId());
      msg.setField(VID_LIST_BASE_4 + 10, static_cast<uint32_t>(7002));
      // No object has this id. It is accepted here because the message comes with no session; with
      // a session the same id is refused as an invalid object.
      msg.setField(VID_LIST_BASE_4 + 11, static_cast<uint32_t>(0x7FFFFFF0));
      msg.setField(VID_LIST_BASE_4 + 12, static_cast<uint16_t>(1));
      msg.setField(VID_LIST_BASE_4 + 13, static_cast<uint16_t>(4));
      // EXPECT and not ASSERT, since ASSERT can stand only in a function that returns void.
      EXPECT_EQ(condition->modifyFromMessage(msg, nullptr), RCC_SUCCESS);
      return condition;
   }

   // The condition's own members of its JSON form as text.
   static std::string OwnMembers(ConditionObject &condition)
   {
      json_t *json = condition.toJson(0);
      json_t *own = json_object();
      // json_object_get lends its reference and json_object_set takes one of its own, so both
      // objects are released below. A member missing from the condition's JSON is not set at all
      // and shows up as a difference in the text.
      for (const char *member : {"inputs", "script", "activationEventCode", "deactivationEventCode", "sourceObject", "activeStatus",
                                 "inactiveStatus", "isActive", "lastPoll", "name"})
         json_object_set(own, member, json_object_get(json, member));
      // Sorted keys make the text independent of the order in which members are added, so two
      // conditions can be compared as strings. The default separators and the unescaped UTF-8 are
      // part of what EXPECTED_MEMBERS spells out; other flags here would need another template.
      char *text = json_dumps(own, JSON_SORT_KEYS);
      std::string result(text);
      // The text from json_dumps belongs to the caller, and the string above has already copied
      // it.
      free(text);
      json_decref(own);
      json_decref(json);
      return result;
   }

   MainPoolRun mainPool;
   // Null until makeCondition has run; the tests read its id to build the expected text.
   std::shared_ptr<Node> node;
};

// A printf template whose two places both take the node's id, first as the owner of input 7001 and
// then as the source object. Keys stand in sorted order, in the inputs too. 2147483632 is
// 0x7FFFFFF0 in decimal. A percent sign added to the script would have to be doubled here.
const char EXPECTED_MEMBERS[] =
    "{\"activationEventCode\": 100001, \"activeStatus\": 4, \"deactivationEventCode\": 100002, \"inactiveStatus\": 1, "
    "\"inputs\": [{\"function\": 0, \"id\": 7001, \"nodeId\": %u, \"polls\": 0}, "
    "{\"function\": 1, \"id\": 7002, \"nodeId\": 2147483632, \"polls\": 4}], \"isActive\": false, \"lastPoll\": 0, "
    "\"name\": \"\xC3\xA9t\xC3\xA9 busy\", \"script\": \"return $1 != null && $2 > 5;\", \"sourceObject\": %u}";

std::string Expected(uint32_t nodeId)
{
   char text[1024];
   // A text longer than the buffer would be cut by snprintf and then fail the comparison, not
   // overrun.
   snprintf(text, sizeof(text), EXPECTED_MEMBERS, nodeId, nodeId);
   return text;
}
} // namespace

TEST_F(ConditionPersistenceTest, ItsMessageCarriesEverythingAnotherConditionTakesFromIt)
{
   auto condition = makeCondition();
   // The settings are checked against fixed text first. Without this, a request that stored
   // nothing would leave two conditions with equal defaults, and the comparison of the copy below
   // would still pass.
   EXPECT_EQ(OwnMembers(*condition), Expected(node->getId()));

   OVCPMessage shown;
   condition->fillMessage(&shown, 0, true);
   EXPECT_EQ(shown.getFieldAsUInt32(VID_NUM_ITEMS), 2u);
   // Offset +4 carries the input's type. makeCondition never sends it, so the value is worked out
   // while the message is filled: 2 for the table item 7001, and 1 for the second input at +14,
   // where there is no node to look in.
   EXPECT_EQ(shown.getFieldAsUInt16(VID_LIST_BASE_4 + 4), 2) << "a table item";
   EXPECT_EQ(shown.getFieldAsUInt16(VID_LIST_BASE_4 + 14), 1) << "the type of an input whose node does not exist";
   EXPECT_EQ(shown.getFieldAsUInt16(VID_ACTIVE_STATUS), STATUS_CRITICAL);

   auto copy = Insert(std::make_shared<ConditionObject>(false));
   // The filled message is handed on unchanged as a request, so both directions have to agree on
   // every field id. The name travels this way as well, as it is among the members compared.
   ASSERT_EQ(copy->modifyFromMessage(shown, nullptr), RCC_SUCCESS);
   EXPECT_EQ(OwnMembers(*copy), OwnMembers(*condition));

   auto fresh = std::make_shared<ConditionObject>(true);
   OVCPMessage empty;
   fresh->fillMessage(&empty, 0, true);
   wchar_t script[16];
   EXPECT_STREQ(empty.getFieldAsString(VID_SCRIPT, script, 16), L"") << "no script is an empty one";
   json_t *json = fresh->toJson(0);
   // The two forms differ for a missing script: the message carries an empty string, JSON a null.
   EXPECT_TRUE(json_is_null(json_object_get(json, "script")));
   EXPECT_EQ(json_integer_value(json_object_get(json, "activationEventCode")), 34);
   EXPECT_EQ(json_integer_value(json_object_get(json, "deactivationEventCode")), 35);
   EXPECT_EQ(json_integer_value(json_object_get(json, "activeStatus")), STATUS_MAJOR);
   EXPECT_EQ(json_integer_value(json_object_get(json, "inactiveStatus")), STATUS_NORMAL);
   json_decref(json);
}

TEST_F(ConditionPersistenceTest, AConditionComesBackAfterARestartAndGoesWithItsRows)
{
   ASSERT_TRUE(RestartObjectStore());
   // Set once more after the restart, so that it holds for the node and the table item made next.
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   auto condition = makeCondition();
   uint32_t id = condition->getId();
   // Taken now, because the condition is released before the restart and only its id and this text
   // are kept for the comparison.
   std::string before = OwnMembers(*condition);
   SaveEverything();
   condition.reset();
   EXPECT_EQ(CountRows(L"cond_dci_map", L"condition_id", id), 2);

   ASSERT_TRUE(RestartObjectStore());
   auto loaded = std::dynamic_pointer_cast<ConditionObject>(FindObjectById(id, OBJECT_CONDITION));
   ASSERT_NE(loaded, nullptr);
   // The index of conditions must lead to the same object as the general lookup, not to a second
   // copy.
   EXPECT_EQ(g_idxConditionById.get(id), loaded);
   EXPECT_EQ(OwnMembers(*loaded), before);
   EXPECT_EQ(loaded->getModified(), 0u) << "loading marks nothing modified";

   // A shorter list leaves no row of the longer one.
   OVCPMessage one;
   // A request that holds only the list replaces the list as a whole: inputs 7001 and 7002 give
   // way to 7003 alone.
   one.setField(VID_NUM_ITEMS, static_cast<uint32_t>(1));
   one.setField(VID_LIST_BASE_4, static_cast<uint32_t>(7003));
   one.setField(VID_LIST_BASE_4 + 1, static_cast<uint32_t>(5));
   ASSERT_EQ(loaded->modifyFromMessage(one, nullptr), RCC_SUCCESS);
   SaveEverything();
   // The new input takes sequence number 0. A row left under number 1 would come back as a second
   // input at the next load.
   EXPECT_EQ(CountRows(L"cond_dci_map", L"condition_id", id), 1);
   EXPECT_EQ(QueryValue((L"SELECT dci_id FROM cond_dci_map WHERE sequence_number=0 AND condition_id=" + std::to_wstring(id)).c_str()),
             L"7003");

   // The rows are counted after the next save, which is what carries the deletion to the tables.
   loaded->deleteObject(nullptr);
   SaveEverything();
   EXPECT_EQ(CountRows(L"conditions", L"id", id), 0);
   EXPECT_EQ(CountRows(L"cond_dci_map", L"condition_id", id), 0);
}

// What the rows may hold: the condition loads with a script that does not
// compile (and then does nothing), not without its row.
TEST_F(ConditionPersistenceTest, StoredFormsThatLoadAndThatDoNot)
{
   // The change is SQL text that ends in an equals sign, to which the condition's id is appended;
   // null leaves the rows as saved. The last two members are the expected result of the load and
   // the expected active flag after one check, which is looked at only when the load succeeds.
   struct Case
   {
      const char *description;
      const wchar_t *change; // run on the saved rows
      bool loads;
      bool evaluates;
   };
   const Case cases[] = {
       {"as saved", nullptr, true, true},
       {"a script that does not compile", L"UPDATE conditions SET script='return (;' WHERE id=", true, false},
       {"a null script", L"UPDATE conditions SET script=NULL WHERE id=", true, false},
       {"no inputs", L"DELETE FROM cond_dci_map WHERE condition_id=", true, true},
       {"no conditions row", L"DELETE FROM conditions WHERE id=", false, false},
       {"no common properties", L"DELETE FROM object_properties WHERE object_id=", false, false},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.description);
      auto condition = Insert(std::make_shared<ConditionObject>(false));
      OVCPMessage script;
      // The script reads no inputs and returns true, so one check makes the condition active
      // whenever the script could be compiled, and the active flag tells whether it ran.
      script.setField(VID_SCRIPT, L"return true;");
      ASSERT_EQ(condition->modifyFromMessage(script, nullptr), RCC_SUCCESS);
      ASSERT_TRUE(SaveInTransaction(*condition));
      if (c.change != nullptr)
         ExecuteSQL((c.change + std::to_wstring(condition->getId())).c_str());

      auto loaded = std::make_shared<ConditionObject>();
      {
         LogCapture log(0);
         // The block ends the statement cache and the pooled connection before the condition is
         // checked and its rows are deleted.
         StatementCache cache;
         PooledConnection hdb;
         EXPECT_EQ(loaded->loadFromDatabase(hdb, condition->getId(), cache.slots), c.loads);
      }
      if (c.loads)
      {
         Insert(loaded);
         loaded->check();
         EXPECT_EQ(loaded->isActive(), c.evaluates);
      }
      // Runs for every case, also where the change has already removed some of the rows, so
      // deleting what is not there must not count as a failure.
      ASSERT_TRUE(DeleteInTransaction(*condition));
   }
}

// An input's poll count sizes its item's value cache and the values its
// evaluation reads: a stored one is held to what a client can give (16
// bits) as it loads, a negative one asks for nothing.
TEST_F(ConditionPersistenceTest, AStoredPollCountSizesTheCacheNoMoreThanAClientCould)
{
   // 65535 is the largest count that fits in 16 bits, so 2000000 comes down to it; -1 becomes 0,
   // and 12 passes unchanged.
   const struct
   {
      int stored;
      uint32_t size;
   } cases[] = {{-1, 0}, {2000000, 65535}, {12, 12}};
   for (const auto &c : cases)
   {
      SCOPED_TRACE(c.stored);
      auto condition = Insert(std::make_shared<ConditionObject>(false));
      ASSERT_TRUE(SaveInTransaction(*condition));
      // Written by SQL because a client's message could not carry these counts. The function is 1,
      // for which the poll count decides the cache size; with function 0 the size would be 1
      // whatever the count. Sequence number 0 is free, as the condition was saved without inputs.
      ExecuteSQL((L"INSERT INTO cond_dci_map (condition_id,sequence_number,dci_id,node_id,dci_func,num_polls) VALUES (" +
                  std::to_wstring(condition->getId()) + L",0,777,0,1," + std::to_wstring(c.stored) + L")")
                     .c_str());
      auto loaded = std::make_shared<ConditionObject>();
      {
         StatementCache cache;
         PooledConnection hdb;
         ASSERT_TRUE(loaded->loadFromDatabase(hdb, condition->getId(), cache.slots));
      }
      EXPECT_EQ(loaded->getCacheSizeForDCI(777), c.size);
      StructArray<INPUT_DCI> inputs = loaded->getInputs();
      ASSERT_EQ(inputs.size(), 1);
      // The limit holds for the stored input itself and not just for the size worked out from it:
      // 2000000 reads back as 65535.
      EXPECT_EQ(inputs.get(0)->polls, static_cast<int32_t>(c.size));
      ASSERT_TRUE(DeleteInTransaction(*condition));
   }
}

TEST_F(ConditionPersistenceTest, ASaveThatFailsOnTheInputRowsLeavesNothing)
{
   auto condition = makeCondition();
   // With the table away, the rows of the inputs cannot be written while those of the other tables
   // still can. That is what shows whether the earlier writes of the same object are taken back.
   ExecuteSQL(L"ALTER TABLE cond_dci_map RENAME TO cond_dci_map_away");
   {
      LogCapture log(0);
      SaveEverything();
      // EXPECT and not ASSERT, so that the test goes on and gives the table its name back.
      EXPECT_GT(log.errorLines(), 0u);
   }
   ExecuteSQL(L"ALTER TABLE cond_dci_map_away RENAME TO cond_dci_map");
   EXPECT_EQ(CountRows(L"object_properties", L"object_id", condition->getId()), 0);
   EXPECT_EQ(CountRows(L"conditions", L"id", condition->getId()), 0);

   // Nothing was changed since the failed save, so this one writes rows only if the condition is
   // still marked as modified. A failure that cleared the mark would lose the condition.
   SaveEverything();
   EXPECT_EQ(CountRows(L"conditions", L"id", condition->getId()), 1);
   EXPECT_EQ(CountRows(L"cond_dci_map", L"condition_id", condition->getId()), 2);
}
