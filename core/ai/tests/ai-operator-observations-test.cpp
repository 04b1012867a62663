// Observations of AI operators on the database of the creation script: the
// stored row and the event each raises, from the observed object or, about
// no object, from the management node; review states under the rights of
// the observed object or of AI operators; and the housekeeper's trimming by
// age and by count per operator.
#include "ai-operator-instance.h"
#include "ai-operator-owner.h"
#include "core-db-environment.h"
#include "wait-for-events.h"

#include <ovcore-ai-observations.h>
#include <ovcore-ai-operators.h>
#include <ovcore-events-codes.h>
#include <ovcore-events-templates.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-insert.h>
#include <ovcore-objects.h>
#include <ovcore-security-system-rights.h>
#include <ovcore-security-users.h>

#include <ovrcc.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
// Observations are written through RecordAIOperatorObservation where the event or the rights
// matter, and straight into the table where only their number and age do. The second way raises no
// events and lets a test choose ids and timestamps.
class AIObservationTest : public testing::Test
{
 protected:
   static inline uint32_t s_owner = 0;
   static inline std::shared_ptr<Node> s_server, s_observed;

   // Event templates are loaded because recording an observation raises an event. The management
   // node's id is published in g_dwMgmtNode, as observations about no object take their event
   // source from it.
   static void SetUpTestSuite()
   {
      ASSERT_TRUE(InitIdTable());
      ASSERT_TRUE(LoadUsers());
      ASSERT_TRUE(LoadEventTemplates());
      CreateAIOperatorOwner(L"observation-owner", &s_owner);
      s_server = std::make_shared<Node>(L"management", InetAddress::LOOPBACK, 0);
      s_observed = std::make_shared<Node>(L"observed", InetAddress::LOOPBACK, 0);
      NetObjInsert(s_server, true, false);
      NetObjInsert(s_observed, true, false);
      g_dwMgmtNode = s_server->getId();
   }
   static void TearDownTestSuite() { ShutdownUsers(); }

   // The members are spliced in after the name, so a non-empty text must begin with a comma: ',
   // "observationMaxRecords": 50' gives an object of two members. The owner is added afterwards,
   // and json_object_set_new takes over the reference to the number.
   static std::shared_ptr<AIOperatorInstance> NewOperator(const std::string &members = "")
   {
      json_t *request = json_loads(("{\"name\": \"observer\"" + members + "}").c_str(), 0, nullptr);
      json_object_set_new(request, "ownerUserId", json_integer(s_owner));
      uint32_t id = 0;
      EXPECT_EQ(CreateAIOperatorInstance(request, s_owner, &id), static_cast<uint32_t>(RCC_SUCCESS));
      json_decref(request);
      return GetAIOperatorInstance(id);
   }

   // count rows of the operator, ids from firstId up, observed at timestamp.
   static void InsertObservations(uint32_t instanceId, int64_t firstId, int count, int64_t timestamp)
   {
      // The recursive query counts i from 0 to count - 1, so 5 rows from 3000000 get the ids
      // 3000000 to 3000004. The row for i = 0 is there whatever the limit, hence count must be at
      // least 1.
      std::wstring sql = L"INSERT INTO ai_operator_observations (id,observation_timestamp,instance_id,severity,title,body,object_id,refs,state) "
                         L"WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<" +
                         std::to_wstring(count - 1) + L") SELECT " + std::to_wstring(firstId) + L"+i," + std::to_wstring(timestamp) + L"," +
                         std::to_wstring(instanceId) + L",0,'t','',0,'','0' FROM n";
      ExecuteSQL(sql.c_str());
   }
};

int64_t Count(uint32_t instanceId)
{
   return std::stoll(QueryValue((L"SELECT count(*) FROM ai_operator_observations WHERE instance_id=" + std::to_wstring(instanceId)).c_str()));
}

TEST_F(AIObservationTest, EachObservationIsStoredAndRaisedFromItsObjectOrTheServer)
{
   auto instance = NewOperator();
   std::string longTitle(300, 'x');
   // The source column holds the expected origin of the event: the management node when objectId
   // is 0, otherwise the observed node. The 300 character title is there to be cut.
   const struct
   {
      int severity;
      uint32_t objectId;
      const char *title;
      uint32_t source;
   } cases[] = {
       {0, 0, "quiet", s_server->getId()},
       {2, s_observed->getId(), "disk filling", s_observed->getId()},
       {4, 0, longTitle.c_str(), s_server->getId()},
   };
   // Events left by earlier tests would otherwise be taken for the first one awaited in the loop.
   DropQueuedEvents();
   for (const auto &c : cases)
   {
      int64_t id = RecordAIOperatorObservation(*instance, c.severity, c.title, nullptr, R"(["alarm:12"])", c.objectId);
      ASSERT_GT(id, 0);
      auto events = WaitForEvents(1);
      ASSERT_EQ(events.size(), 1u) << c.title;
      EXPECT_EQ(events[0]->getCode(), static_cast<uint32_t>(SYS_AI_OPERATOR_OBSERVATION));
      EXPECT_EQ(events[0]->getSourceId(), c.source) << c.title;
      EXPECT_EQ(EventParameter(*events[0], L"observationId"), std::to_wstring(id));
      EXPECT_EQ(EventParameter(*events[0], L"severity"), std::to_wstring(c.severity));
      std::wstring where = L" FROM ai_operator_observations WHERE id=" + std::to_wstring(id);
      EXPECT_EQ(QueryValue((L"SELECT severity" + where).c_str()), std::to_wstring(c.severity));
      EXPECT_EQ(QueryValue((L"SELECT state" + where).c_str()), L"0");
      EXPECT_EQ(QueryValue((L"SELECT refs" + where).c_str()), L"[\"alarm:12\"]");
      // The stored title is cut at 255 characters, so the 300 character one gives 255 and "disk
      // filling" keeps its 12.
      EXPECT_EQ(QueryValue((L"SELECT title" + where).c_str()).size(), std::min<size_t>(strlen(c.title), 255));
   }
}

TEST_F(AIObservationTest, ReviewStatesNeedTheRightsOfWhatTheyAreAbout)
{
   auto instance = NewOperator();
   // The manager holds the system right for AI operators but gets no access to the node. The
   // viewer has only the assistant right, plus read and alarm update access to the node granted
   // below. Each can therefore change exactly one of the two observations.
   uint32_t manager = 0, viewer = 0;
   CreateAIOperatorOwner(L"observation-manager", &manager, SYSTEM_ACCESS_AI_ASSISTANT | SYSTEM_ACCESS_AI_OPERATORS);
   CreateAIOperatorOwner(L"observation-viewer", &viewer);
   int64_t general = RecordAIOperatorObservation(*instance, 1, "general", nullptr, nullptr, 0);
   int64_t aboutNode = RecordAIOperatorObservation(*instance, 1, "about a node", nullptr, nullptr, s_observed->getId());
   s_observed->setUserAccess(viewer, OBJECT_ACCESS_READ | OBJECT_ACCESS_UPDATE_ALARMS);
   DropQueuedEvents();

   // The cases run in order against the same two rows. The system right does not help with an
   // observation about a node, and object rights do not help with a general one. States 0 to 2 are
   // accepted and 3 is refused even for a user with access.
   const struct
   {
      int64_t observation;
      int state;
      uint32_t userId;
      uint32_t rcc;
   } cases[] = {
       {general, 1, viewer, RCC_ACCESS_DENIED},
       {general, 2, manager, RCC_SUCCESS},
       {aboutNode, 1, manager, RCC_ACCESS_DENIED},
       {aboutNode, 1, viewer, RCC_SUCCESS},
       {aboutNode, 0, viewer, RCC_SUCCESS}, // any order
       {aboutNode, 3, viewer, RCC_INVALID_ARGUMENT},
       {0x7FFFFFFFFF, 1, manager, RCC_NO_SUCH_LOG_RECORD},
   };
   for (const auto &c : cases)
   {
      // Starts with a value that is neither 0 nor the node's id, so a match below proves that the
      // function filled it in, also when it denied access.
      uint32_t objectId = 0xFFFFFFFF;
      EXPECT_EQ(UpdateAIOperatorObservationState(c.observation, c.state, c.userId, &objectId), c.rcc)
          << c.observation << " by " << c.userId << " to " << c.state;
      if ((c.rcc == RCC_SUCCESS) || (c.rcc == RCC_ACCESS_DENIED))
         EXPECT_EQ(objectId, (c.observation == aboutNode) ? s_observed->getId() : 0u);
   }
   EXPECT_EQ(QueryValue((L"SELECT state FROM ai_operator_observations WHERE id=" + std::to_wstring(general)).c_str()), L"2");
   // The viewer set 1 and then 0, and the refused 3 must not have replaced it.
   EXPECT_EQ(QueryValue((L"SELECT state FROM ai_operator_observations WHERE id=" + std::to_wstring(aboutNode)).c_str()), L"0");
}

TEST_F(AIObservationTest, HousekeeperKeepsTheNewestWithinAgeAndCount)
{
   time_t now = time(nullptr);
   auto byDefault = NewOperator();
   auto fifty = NewOperator(R"(, "observationMaxRecords": 50)");
   auto oneDay = NewOperator(R"(, "observationRetentionDays": 1)");
   // The rows share one timestamp, so age cannot decide between them and the higher ids have to
   // count as newer. Of 1000000 to 1001199 the lowest 200 go, leaving 1000200 as the smallest.
   InsertObservations(byDefault->getId(), 1000000, 1200, now);
   InsertObservations(fifty->getId(), 2000000, 60, now);
   // Two days old against a retention of one day, so these five go by age although the operator is
   // far below its count limit; the three current rows stay.
   InsertObservations(oneDay->getId(), 3000000, 5, now - 2 * 86400);
   InsertObservations(oneDay->getId(), 3000005, 3, now);

   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   CleanupAIOperatorObservations(hdb, now);
   EXPECT_EQ(Count(byDefault->getId()), 1000);
   EXPECT_EQ(QueryValue((L"SELECT min(id) FROM ai_operator_observations WHERE instance_id=" + std::to_wstring(byDefault->getId())).c_str()),
             L"1000200");
   EXPECT_EQ(Count(fifty->getId()), 50);
   EXPECT_EQ(Count(oneDay->getId()), 3);

   // Without a count limit anywhere nothing more goes.
   auto unlimited = NewOperator();
   // The operator already exists when the setting changes to 0, so its 1200 rows survive only if
   // the limit is read at cleanup and 0 means no limit.
   InsertObservations(unlimited->getId(), 4000000, 1200, now);
   ConfigWriteInt(L"AIOperatorObservations.MaxRecordsPerInstance", 0, true);
   CleanupAIOperatorObservations(hdb, now);
   // Puts the limit back to 1000, since the setting is shared with whatever runs after this test.
   ConfigWriteInt(L"AIOperatorObservations.MaxRecordsPerInstance", 1000, true);
   DBConnectionPoolReleaseConnection(hdb);
   EXPECT_EQ(Count(unlimited->getId()), 1200);
}
} // namespace
