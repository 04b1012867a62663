// Object categories and geo areas through client requests: made, changed
// and deleted with the right and refused without it, each audited; a geo
// area's points and comments read back, an area a node uses kept unless
// the deletion is forced; the agent proxy found for nodes only; and the
// scheduled runs of one report picked by the report's GUID.
#include "audit-recorder.h"
#include "object-session-fixture.h"

#include <ovcore-config-tools-geo-areas.h>
#include <ovcore-datacoll-target.h>
#include <ovcore-kernel-scheduler.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-categories.h>
#include <ovcore-security-system-rights.h>

#include <ovdb.h>

#include <set>
#include <string>

namespace
{
// The returned function copies the id but holds only the pointer to the name, so the name must
// live until the request has been built, as a string literal does. The tests pass id 0 to have a
// new category made and take its identifier from the reply; a known id changes that category.
std::function<void(OVCPMessage &)> Category(uint32_t id, const wchar_t *name)
{
   return [id, name](OVCPMessage &msg)
   {
      msg.setField(VID_CATEGORY_ID, id);
      msg.setField(VID_NAME, name);
   };
}

// Each area gets the same comment and border, so a reply can be checked against fixed values
// whatever the area's name. The quotes in the comment must come back unchanged. As with
// categories, id 0 asks for a new area, and the name is held by pointer only.
std::function<void(OVCPMessage &)> Area(uint32_t id, const wchar_t *name)
{
   return [id, name](OVCPMessage &msg)
   {
      msg.setField(VID_GEO_AREA_ID, id);
      msg.setField(VID_NAME, name);
      msg.setField(VID_COMMENTS, L"north \"yard\"");
      // The count is in points, not in fields: 3 points take 6 doubles, latitude before longitude.
      // The last point, 50.25 and 14.75, therefore lies at VID_LIST_BASE + 4 and + 5.
      msg.setField(VID_NUM_ELEMENTS, static_cast<int32_t>(3));
      const double points[] = {50.5, 14.25, 50.75, 14.5, 50.25, 14.75};
      for (uint32_t i = 0; i < 6; i++)
         msg.setField(VID_LIST_BASE + i, points[i]);
   };
}

// Categories and areas name their identifier in different fields, so the caller passes the field
// and one helper serves both deletions.
std::function<void(OVCPMessage &)> Deletion(uint32_t idField, uint32_t id, bool force)
{
   return [idField, id, force](OVCPMessage &msg)
   {
      msg.setField(idField, id);
      msg.setField(VID_FORCE_DELETE, force);
   };
}

class RegistryRequestTest : public ObjectSessionTest
{
 protected:
   // The identifier the change request returned, 0 when it failed.
   static uint32_t created(LoggedInClient &c, uint16_t code, uint32_t idField, const std::function<void(OVCPMessage &)> &fill)
   {
      // No reply and a refusal both end as 0, so a caller has to assert a non-zero result before
      // it uses the identifier in further requests.
      std::unique_ptr<OVCPMessage> reply = c.request(code, 0, fill);
      return ((reply != nullptr) && (reply->getFieldAsUInt32(VID_RCC) == RCC_SUCCESS)) ? reply->getFieldAsUInt32(idField) : 0;
   }
};

TEST_F(RegistryRequestTest, CategoriesAndGeoAreasChangeOnlyWithTheRight)
{
   AuditRecorder audit;
   // The editor holds just the two rights under test, one for each registry, while the other user
   // is connected with none. The different answers to both can then come only from these rights.
   LoggedInClient &editor = connectAs(NewUser(L"registries"), SYSTEM_ACCESS_OBJECT_CATEGORIES | SYSTEM_ACCESS_GEO_AREAS);
   LoggedInClient &other = connectAs(NewUser(L"no-rights"));
   uint32_t categoryId = created(editor, CMD_MODIFY_OBJECT_CATEGORY, VID_CATEGORY_ID, Category(0, L"Routers"));
   uint32_t areaId = created(editor, CMD_MODIFY_GEO_AREA, VID_GEO_AREA_ID, Area(0, L"Yard"));
   ASSERT_NE(categoryId, 0u);
   ASSERT_NE(areaId, 0u);
   EXPECT_TRUE(audit.contains(L"Object category \"Routers\" [" + std::to_wstring(categoryId) + L"] modified")) << audit.dump();
   EXPECT_TRUE(audit.contains(L"Geo area \"Yard\" [" + std::to_wstring(areaId) + L"] modified")) << audit.dump();

   // The client is a reference, so one table can mix requests of both sessions. A null audit text
   // means that only the result code is checked.
   struct Case
   {
      LoggedInClient &client;
      uint16_t code;
      std::function<void(OVCPMessage &)> fill;
      uint32_t rcc;
      const wchar_t *auditText;
   };
   // The refused deletions set the force flag, so the refusal is about the right and not about an
   // area in use. The refused renames use a name of their own, "Taken", while the editor's
   // successful ones use "Switches" and "Field", which the checks after the loop look for.
   const Case cases[] = {
       {other, CMD_MODIFY_OBJECT_CATEGORY, Category(categoryId, L"Taken"), RCC_ACCESS_DENIED, L"Access denied on changing object category"},
       {other, CMD_DELETE_OBJECT_CATEGORY, Deletion(VID_CATEGORY_ID, categoryId, true), RCC_ACCESS_DENIED,
        L"Access denied on deleting object category"},
       {other, CMD_MODIFY_GEO_AREA, Area(areaId, L"Taken"), RCC_ACCESS_DENIED, L"Access denied on changing geo area"},
       {other, CMD_DELETE_GEO_AREA, Deletion(VID_GEO_AREA_ID, areaId, true), RCC_ACCESS_DENIED, L"Access denied on deleting geo area"},
       {editor, CMD_MODIFY_OBJECT_CATEGORY, Category(categoryId, L"Switches"), RCC_SUCCESS, L"Object category \"Switches\""},
       {editor, CMD_MODIFY_GEO_AREA, Area(areaId, L"Field"), RCC_SUCCESS, L"Geo area \"Field\""},
       {editor, CMD_MODIFY_GEO_AREA, Area(0, L""), RCC_INVALID_GEO_AREA_NAME, nullptr},
   };
   for (const Case &c : cases)
   {
      EXPECT_EQ(c.client.rcc(c.code, 0, c.fill), c.rcc) << "code " << c.code;
      if (c.auditText != nullptr)
         EXPECT_TRUE(audit.contains(c.auditText)) << audit.dump();
   }
   // This has to be an ASSERT, because the next line reads the name through the returned pointer.
   ASSERT_NE(GetObjectCategory(categoryId), nullptr);
   EXPECT_STREQ(GetObjectCategory(categoryId)->name, L"Switches");

   // The list is asked for by the user without rights: reading the areas takes none, only changing
   // them does.
   std::unique_ptr<OVCPMessage> areas = other.request(CMD_GET_GEO_AREAS, 0);
   ASSERT_NE(areas, nullptr);
   EXPECT_EQ(areas->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   // One area has to be left after three successful or attempted changes by the editor: the rename
   // must not add a second one, and the area with the empty name must not have been kept.
   ASSERT_EQ(areas->getFieldAsUInt32(VID_NUM_ELEMENTS), 1u);
   wchar_t text[64];
   EXPECT_STREQ(areas->getFieldAsString(VID_LIST_BASE + 1, text, 64), L"Field");
   EXPECT_STREQ(areas->getFieldAsString(VID_LIST_BASE + 2, text, 64), L"north \"yard\"");
   ASSERT_EQ(areas->getFieldAsInt16(VID_LIST_BASE + 3), 3);
   // The points start at offset 10 of the area's block, so value 4 of the six sent is at 10 + 4 =
   // 14 and value 5 at 15. Comparing doubles exactly works because quarters such as 50.25 and
   // 14.75 have an exact binary form.
   EXPECT_EQ(areas->getFieldAsDouble(VID_LIST_BASE + 14), 50.25);
   EXPECT_EQ(areas->getFieldAsDouble(VID_LIST_BASE + 15), 14.75);

   // Nothing uses the category, so the deletion succeeds without force.
   EXPECT_EQ(editor.rcc(CMD_DELETE_OBJECT_CATEGORY, 0, Deletion(VID_CATEGORY_ID, categoryId, false)), RCC_SUCCESS);
   EXPECT_EQ(GetObjectCategory(categoryId), nullptr);
   EXPECT_TRUE(audit.contains(L"Object category [" + std::to_wstring(categoryId) + L"] deleted")) << audit.dump();
}

TEST_F(RegistryRequestTest, AGeoAreaANodeUsesGoesOnlyWhenForced)
{
   LoggedInClient &editor = connectAs(0);
   uint32_t areaId = created(editor, CMD_MODIFY_GEO_AREA, VID_GEO_AREA_ID, Area(0, L"Depot"));
   ASSERT_NE(areaId, 0u);
   auto node = Insert(std::make_shared<Node>(L"tracked", InetAddress::LOOPBACK, 0));
   // The node is tied to the area through a client request as well. It must succeed, or the
   // deletion below would meet an unused area and prove nothing about areas in use.
   ASSERT_EQ(editor.rcc(CMD_MODIFY_OBJECT, node->getId(),
                        [areaId](OVCPMessage &msg) { msg.setFieldFromInt32Array(VID_GEO_AREAS, 1, &areaId); }),
             RCC_SUCCESS);
   ASSERT_TRUE(node->isGeoAreaReferenced(areaId));

   AuditRecorder audit;
   EXPECT_EQ(editor.rcc(CMD_DELETE_GEO_AREA, 0, Deletion(VID_GEO_AREA_ID, areaId, false)), RCC_GEO_AREA_IN_USE);
   EXPECT_NE(GetGeoArea(areaId), nullptr);
   // This check has to come before the forced deletion, whose own audit text contains the same
   // word.
   EXPECT_FALSE(audit.contains(L"deleted")) << audit.dump();
   EXPECT_EQ(editor.rcc(CMD_DELETE_GEO_AREA, 0, Deletion(VID_GEO_AREA_ID, areaId, true)), RCC_SUCCESS);
   EXPECT_EQ(GetGeoArea(areaId), nullptr);
   // Forcing does more than remove the area: the node's reference to it goes too, so no node is
   // left pointing at an identifier that no longer exists.
   EXPECT_FALSE(node->isGeoAreaReferenced(areaId));
   EXPECT_TRUE(audit.contains(L"Geo area [" + std::to_wstring(areaId) + L"] deleted")) << audit.dump();
}

// A count far beyond the points sent would otherwise make empty points
// until memory runs out.
TEST_F(RegistryRequestTest, AnAreaHoldsOnlyThePointsItsMessageCarries)
{
   LoggedInClient &editor = connectAs(0);
   uint32_t areaId = created(editor, CMD_MODIFY_GEO_AREA, VID_GEO_AREA_ID,
                             [](OVCPMessage &msg)
                             {
                                msg.setField(VID_NAME, L"Claimed");
                                // The largest 32-bit signed count is claimed, but only two doubles
                                // follow, which make a single point. The request still succeeds
                                // and the border ends with size 1.
                                msg.setField(VID_NUM_ELEMENTS, static_cast<int32_t>(0x7FFFFFFF));
                                msg.setField(VID_LIST_BASE, 1.5);
                                msg.setField(VID_LIST_BASE + 1, 2.5);
                             });
   ASSERT_NE(areaId, 0u);
   std::shared_ptr<GeoArea> area = GetGeoArea(areaId);
   ASSERT_NE(area, nullptr);
   ASSERT_EQ(area->getBorder().size(), 1);
   // The second double sent, 2.5, reads back as the longitude, which confirms the order of
   // latitude first.
   EXPECT_EQ(area->getBorder().get(0)->getLongitude(), 2.5);
   EXPECT_EQ(editor.rcc(CMD_DELETE_GEO_AREA, 0, Deletion(VID_GEO_AREA_ID, areaId, true)), RCC_SUCCESS);
}

TEST_F(RegistryRequestTest, TheAgentProxyIsFoundForReadableNodesOnly)
{
   auto proxy = Insert(std::make_shared<Node>(L"proxy", InetAddress::LOOPBACK, 0));
   auto node = Insert(std::make_shared<Node>(L"behind", InetAddress::LOOPBACK, 0));
   node->setProxy(ProxyKind::AGENT, proxy->getId());
   LoggedInClient &admin = connectAs(0);
   LoggedInClient &stranger = connectAs(NewUser(L"stranger"));
   // The inner function copies the id, since the outer call has ended by the time the message is
   // filled.
   auto nodeField = [](uint32_t id) { return [id](OVCPMessage &msg) { msg.setField(VID_NODE_ID, id); }; };

   std::unique_ptr<OVCPMessage> reply = admin.request(CMD_FIND_PROXY_FOR_NODE, 0, nodeField(node->getId()));
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_AGENT_PROXY), proxy->getId());
   EXPECT_EQ(admin.rcc(CMD_FIND_PROXY_FOR_NODE, 0, nodeField(0x7FFFFFF0)), RCC_INVALID_OBJECT_ID);
   // The stranger asks about the same node the administrator got an answer for, so the refusal
   // depends on the user's access alone.
   EXPECT_EQ(stranger.rcc(CMD_FIND_PROXY_FOR_NODE, 0, nodeField(node->getId())), RCC_ACCESS_DENIED);
}
// The tasks are set a day ahead and are only listed here, so their handler has nothing to do.
void IgnoreTask(const std::shared_ptr<ScheduledTaskParameters> &) {}

// The ids of the tasks in a task list reply.
std::set<uint64_t> TaskIds(const OVCPMessage &reply)
{
   std::set<uint64_t> ids;
   for (uint32_t i = 0; i < reply.getFieldAsUInt32(VID_SCHEDULED_TASK_COUNT); i++)
      ids.insert(reply.getFieldAsUInt64(VID_LIST_BASE + i * 100));
   return ids;
}

TEST_F(RegistryRequestTest, AReportsScheduledRunsArePickedByItsGuid)
{
   // Both handlers are registered with the same right, which leaves the handler's name as the only
   // difference between a report run and another task.
   RegisterSchedulerTaskHandler(L"Report.Execute", IgnoreTask, SYSTEM_ACCESS_REPORTING_SERVER);
   RegisterSchedulerTaskHandler(L"Other.Task", IgnoreTask, SYSTEM_ACCESS_REPORTING_SERVER);
   uuid report = uuid::generate();
   std::wstring reportData = L"<job><reportId>" + std::wstring(report.toString().cstr()) + L"</reportId></job>";
   time_t later = time(nullptr) + 86400;
   auto add = [later](const wchar_t *handler, const wchar_t *data)
   {
      EXPECT_EQ(AddOneTimeScheduledTask(handler, later, data, nullptr, 0, 0, SYSTEM_ACCESS_FULL, nullptr, nullptr, false), RCC_SUCCESS);
   };
   // Four tasks cover the choices: a run of the wanted report, a run whose identifier is no GUID,
   // a run without any identifier, and a task of another handler with the wanted report's data.
   // Only the first may be listed for the report.
   add(L"Report.Execute", reportData.c_str());
   add(L"Report.Execute", L"<job><reportId>not a guid</reportId></job>");
   add(L"Report.Execute", L"<job/>");
   add(L"Other.Task", reportData.c_str());

   LoggedInClient &admin = connectAs(0);
   // Each task takes a block of 100 fields with its data at offset 3, so the second task's data is
   // at VID_LIST_BASE + 103. Returning all the texts lets one comparison check both their number
   // and their content.
   auto tasksOf = [&admin](const uuid &guid)
   {
      std::unique_ptr<OVCPMessage> reply = admin.request(CMD_GET_SCHEDULED_REPORTING_TASKS, 0, [&guid](OVCPMessage &msg) { msg.setField(VID_JOB_ID, guid); });
      EXPECT_NE(reply, nullptr);
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
      std::vector<std::wstring> data;
      for (uint32_t i = 0; i < reply->getFieldAsUInt32(VID_SCHEDULED_TASK_COUNT); i++)
      {
         wchar_t text[256];
         data.push_back(reply->getFieldAsString(VID_LIST_BASE + i * 100 + 3, text, 256));
      }
      return data;
   };
   EXPECT_EQ(tasksOf(report), std::vector<std::wstring>{reportData});
   // The null GUID finds the run with the unreadable identifier but not the one with an empty job
   // element, so a missing identifier is not treated like an unreadable one.
   EXPECT_EQ(tasksOf(uuid::NULL_UUID), std::vector<std::wstring>{L"<job><reportId>not a guid</reportId></job>"})
       << "a text that is no GUID reads as the null GUID";

   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   DBQuery(hdb, L"DELETE FROM scheduled_tasks");
   DBConnectionPoolReleaseConnection(hdb);
}
} // namespace
