// Dashboards, dashboard templates and dashboard groups across a restart of
// the object store: their rows saved by the syncer ("dashboards",
// "dashboard_elements", "dashboard_templates",
// "dashboard_template_instances", "object_containers", "auto_bind_target")
// and loaded again, a save that fails on the elements leaving nothing, and
// the deletion of every row. Runs on SQLite and on the PostgreSQL test
// server.
#include "core-db-environment.h"
#include "log-capture.h"
#include "lookup-tree.h"
#include "persist-test-object.h"
#include "store-restart.h"

#include <ovcore-classes-dashboard.h>
#include <ovcore-classes-roots.h>
#include <ovcore-objects-poller-info.h>
#include <ovcore-objects-lookup.h>

#include <ovrcc.h>
#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <jansson.h>

#include <string>

namespace
{
// Each test saves through the real tables and then reads them back, either by query or by
// restarting the store, so objects and rows both have to be cleared in between.
class DashboardPersistenceTest : public testing::Test
{
 protected:
   void SetUp() override { SetServerFlag(AF_SINGLE_TABLE_PERF_DATA); }
   // The store is emptied before the tables, so that no object of this test is left to be written
   // when the next test saves.
   void TearDown() override
   {
      ResetObjectStore();
      ClearTables({L"object_properties", L"acl", L"nodes", L"dc_targets", L"object_containers", L"container_members", L"auto_bind_target",
                   L"dashboards", L"dashboard_elements", L"dashboard_templates", L"dashboard_template_instances",
                   L"dashboard_associations"});
   }

   // Wide text, to be joined to the SQL strings below.
   static std::wstring Id(uint32_t id) { return std::to_wstring(id); }

   // Sorted keys make the text independent of the order of members within a document, while the
   // order of the elements still counts. The text includes the GUIDs. json_dumps allocates it, so
   // it is copied and freed here.
   static std::string ElementsText(const DashboardBase &dashboard)
   {
      json_t *elements = dashboard.getElementsAsJson();
      char *text = json_dumps(elements, JSON_COMPACT | JSON_SORT_KEYS);
      std::string result = text;
      free(text);
      json_decref(elements);
      return result;
   }
};
} // namespace

TEST_F(DashboardPersistenceTest, ADashboardComesBackWithItsElementsInOrderAndGoesWithAllItsRows)
{
   ASSERT_TRUE(RestartObjectStore());
   auto server = Insert(std::make_shared<Node>(L"srv-1", Address(L"10.9.0.1"), 0));
   auto group = Insert(std::make_shared<DashboardGroup>(L"operations"));
   auto dashboard = Insert(std::make_shared<Dashboard>(L"overview"));
   // Two levels below the root, root to group and group to dashboard, so that both links can be
   // checked after the restart.
   NetObj::linkObjects(g_dashboardRoot, group);
   NetObj::linkObjects(group, dashboard);
   // Each element covers a different case: a script with characters outside ASCII and a layout, an
   // element with neither data nor layout, and an item reference nested inside another object.
   // None of them brings a GUID, so the GUIDs compared later are generated ones.
   json_t *request = json_loads(R"({"numColumns":3,"scrollable":true,"displayPriority":-2,"forcedContextObjectId":2000000000,
                                   "elements":[{"type":6,"data":{"script":"return \"\u00e9t\u00e9\";","objectId":7},"layout":{"col":1}},
                                               {"type":2},
                                               {"type":1,"data":{"chart":{"dciId":99}}}]})",
                                0, nullptr);
   ASSERT_EQ(dashboard->modifyFromJSON(request, nullptr), RCC_SUCCESS);
   json_decref(request);
   dashboard->setAutoBindFilter(0, L"return true;");
   dashboard->setAutoBindFlags(1);
   // Gives the dashboard a row in dashboard_associations, which must go too when the dashboard is
   // deleted, although it was the node that listed it.
   server->addDashboard(dashboard->getId());
   // The IDs and the text are taken now, because the pointers are dropped before the restart and
   // the lookups afterwards go by ID.
   uint32_t id = dashboard->getId(), groupId = group->getId();
   std::string elements = ElementsText(*dashboard);
   SaveEverything();

   // element_id is the position counted from 0, so 2 is the third element of the request, the one
   // of type 1.
   EXPECT_EQ(QueryValue((L"SELECT element_type FROM dashboard_elements WHERE element_id=2 AND dashboard_id=" + Id(id)).c_str()), L"1");
   // Only the element {"type":2} came without data, so exactly one row holds NULL rather than an
   // empty document.
   EXPECT_EQ(QueryValue((L"SELECT COUNT(*) FROM dashboard_elements WHERE element_data IS NULL AND dashboard_id=" + Id(id)).c_str()), L"1");
   EXPECT_EQ(QueryValue((L"SELECT object_class FROM object_containers WHERE id=" + Id(groupId)).c_str()), L"36");
   // Released so that the checks below run on objects built from the rows and not on the ones that
   // were saved.
   dashboard.reset();
   group.reset();
   ASSERT_TRUE(RestartObjectStore());

   // The dynamic cast gives null for a missing object and for one of another class, and the
   // assertions below stop the test in both cases.
   auto loaded = std::dynamic_pointer_cast<Dashboard>(FindObjectById(id, OBJECT_DASHBOARD));
   auto loadedGroup = std::dynamic_pointer_cast<DashboardGroup>(FindObjectById(groupId, OBJECT_DASHBOARDGROUP));
   ASSERT_NE(loaded, nullptr);
   ASSERT_NE(loadedGroup, nullptr);
   EXPECT_EQ(ElementsText(*loaded), elements) << "order, GUIDs and documents";
   EXPECT_EQ(loaded->getColumnCount(), 3);
   EXPECT_EQ(loaded->getDisplayPriority(), -2);
   EXPECT_EQ(loaded->getForcedContextObjectId(), 2000000000u);
   // The lists of shown objects and items are filled again from the loaded documents: 7 comes from
   // the first element, 99 from inside "chart" in the third.
   EXPECT_TRUE(loaded->isObjectShown(7));
   EXPECT_TRUE(loaded->isItemShown(99));
   // The accented letters must survive the way through the database, on either server.
   EXPECT_EQ(loaded->getElementScript(0), String(L"return \"\u00e9t\u00e9\";"));
   EXPECT_EQ(loaded->getAutoBindFlags(), 1u);
   json_t *json = loaded->toJson(0);
   EXPECT_TRUE(json_is_true(json_object_get(json, "scrollable")));
   json_decref(json);
   EXPECT_EQ(loaded->getStatus(), STATUS_NORMAL);
   EXPECT_EQ(loadedGroup->getStatus(), STATUS_NORMAL);
   EXPECT_TRUE(loadedGroup->isDirectChild(id));
   EXPECT_TRUE(g_dashboardRoot->isDirectChild(groupId));
   // Otherwise the first save after a start would write every dashboard again.
   EXPECT_EQ(loaded->getModified(), 0u) << "loading marks nothing modified";

   // Deleting only marks the object. Its rows go with the next save, so they are counted after
   // that.
   loaded->deleteObject();
   SaveEverything();
   EXPECT_EQ(CountRows(L"dashboards", L"id", id), 0);
   EXPECT_EQ(CountRows(L"dashboard_elements", L"dashboard_id", id), 0);
   EXPECT_EQ(CountRows(L"dashboard_associations", L"dashboard_id", id), 0);
   EXPECT_EQ(CountRows(L"auto_bind_target", L"object_id", id), 0);
   EXPECT_EQ(CountRows(L"object_containers", L"id", id), 0);
}

TEST_F(DashboardPersistenceTest, ATemplateComesBackWithItsNameTemplateAndInstances)
{
   ASSERT_TRUE(RestartObjectStore());
   auto server = Insert(std::make_shared<Node>(L"srv-1", Address(L"10.9.0.1"), 0));
   // Makes the node match the filter below, so that the poll creates one instance for the map to
   // keep.
   server->setCustomAttribute(L"role", SharedString(L"web"), 0, StateChange::SET);
   auto tmpl = Insert(std::make_shared<DashboardTemplate>(L"per server"));
   NetObj::linkObjects(g_dashboardRoot, tmpl);
   uuid guid;
   ASSERT_EQ(tmpl->addElement(1, json_pack("{s:i}", "objectId", 0), nullptr, 0, &guid), RCC_SUCCESS);
   tmpl->setColumnCount(2);
   // "%n " and 300 letters make 303 characters, more than a name template may hold. The cut must
   // give the same result in memory and in the column.
   tmpl->setNameTemplate((std::wstring(L"%n ") + std::wstring(300, L'x')).c_str());
   tmpl->setAutoBindFilter(0, L"return $object.role == \"web\";");
   tmpl->setAutoBindFlags(1);
   std::unique_ptr<PollerInfo> poller(RegisterPoller(PollType::AUTOBIND, tmpl));
   // Run directly and without a session, so the messages of the poll go nowhere.
   tmpl->autobindPoll(poller.get(), nullptr, 0);
   uint32_t id = tmpl->getId(), instanceId = tmpl->getInstanceId(server->getId());
   ASSERT_NE(instanceId, 0u);
   SaveEverything();
   tmpl.reset();
   ASSERT_TRUE(RestartObjectStore());

   auto loaded = std::dynamic_pointer_cast<DashboardTemplate>(FindObjectById(id, OBJECT_DASHBOARDTEMPLATE));
   ASSERT_NE(loaded, nullptr);
   // The template comes back at exactly its greatest length, so it was cut and not refused.
   EXPECT_EQ(loaded->getNameTemplate().length(), static_cast<size_t>(MAX_NAME_TEMPLATE_LENGTH));
   EXPECT_EQ(loaded->getColumnCount(), 2);
   EXPECT_EQ(loaded->getElementCount(), 1);
   EXPECT_EQ(loaded->getInstanceCount(), 1);
   // The same instance ID as before the restart: the map was loaded, so a later poll would find
   // the instance and not create a second one.
   EXPECT_EQ(loaded->getInstanceId(server->getId()), instanceId);
   auto instance = std::dynamic_pointer_cast<Dashboard>(FindObjectById(instanceId, OBJECT_DASHBOARD));
   ASSERT_NE(instance, nullptr);
   // "srv-1 " followed by the letters is longer than an object name may be, so the name fills its
   // buffer up to the terminating null.
   EXPECT_EQ(wcslen(instance->getName()), NetObj::NAME_SIZE - 1);
   EXPECT_EQ(instance->getForcedContextObjectId(), server->getId());

   // Removes the rows of the template alone, with its elements and its map. The instance is an
   // object of its own, and its row in "dashboards" must still be there.
   ASSERT_TRUE(DeleteInTransaction(*loaded));
   EXPECT_EQ(CountRows(L"dashboard_templates", L"id", id), 0);
   EXPECT_EQ(CountRows(L"dashboard_template_instances", L"dashboard_template_id", id), 0);
   EXPECT_EQ(CountRows(L"dashboard_elements", L"dashboard_id", id), 0);
   EXPECT_EQ(CountRows(L"dashboards", L"id", instanceId), 1) << "the instances stay";
}

// The elements are written in the syncer's transaction: when they cannot
// be written, nothing of the save stays, and the next pass writes it all.
TEST_F(DashboardPersistenceTest, ASaveThatFailsOnTheElementsLeavesNothing)
{
   // One element is enough: the dashboard's own rows can still be written, and the save fails only
   // when it comes to the element.
   auto dashboard = Insert(std::make_shared<Dashboard>(L"overview"));
   uuid guid;
   ASSERT_EQ(dashboard->addElement(1, json_pack("{s:i}", "objectId", 5), nullptr, 0, &guid), RCC_SUCCESS);
   // With the table renamed, every statement that names dashboard_elements fails, while the other
   // tables stay in working order.
   ExecuteSQL(L"ALTER TABLE dashboard_elements RENAME TO dashboard_elements_away");
   {
      // The capture covers only the failing save, and the block ends it before the table gets its
      // name back.
      LogCapture log(0);
      SaveEverything();
      EXPECT_GT(log.errorLines(), 0u);
   }
   // Renamed back before the checks, since both the next save and the clearing in TearDown need
   // the table under its own name.
   ExecuteSQL(L"ALTER TABLE dashboard_elements_away RENAME TO dashboard_elements");
   // These rows belong to tables that were there all the time. They are missing only because the
   // whole transaction was rolled back.
   EXPECT_EQ(CountRows(L"object_properties", L"object_id", dashboard->getId()), 0);
   EXPECT_EQ(CountRows(L"dashboards", L"id", dashboard->getId()), 0);

   // Nothing has changed in the dashboard since the failed save. It is written now because the
   // failure left it marked as modified.
   SaveEverything();
   EXPECT_EQ(CountRows(L"dashboards", L"id", dashboard->getId()), 1);
   EXPECT_EQ(CountRows(L"dashboard_elements", L"dashboard_id", dashboard->getId()), 1);
}
