// The client's requests on small server-wide registries: object categories,
// geo areas, the agent proxy that serves a node and the scheduled runs of
// one report. The geo area registry learns here how objects use its areas
// and how sessions hear of its changes, which lie above it.
#include "ovcore-config-tools-geo-areas.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-kernel-scheduler.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-categories.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"
#include "system-right-gate.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp-notify-codes.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovuuid.h>

#include <string>

namespace
{
// Serves client requests on object categories, geo areas, node proxies and report schedules, and
// connects the geo area registry to objects and sessions. The change and delete handlers pass a
// system right check first, then let the registry function do the work, and write an audit record
// only on success. The geo area observers are installed during static initialisation and reach
// objects through g_idxObjectById. getScheduledReportingTasks selects its tasks by handing
// RunsReport to the scheduler as a filter.
DataCollectionTarget *AsTarget(NetObj *object)
{
   return object->isDataCollectionTarget() ? static_cast<DataCollectionTarget *>(object) : nullptr;
}

bool IsGeoAreaReferenced(uint32_t areaId)
{
   // The search ends at the first object that uses the area; objects that are not data collection
   // targets never match.
   return g_idxObjectById.find(
              [areaId](NetObj *object)
              {
                 DataCollectionTarget *target = AsTarget(object);
                 return (target != nullptr) && target->isGeoAreaReferenced(areaId);
              }) != nullptr;
}

void RemoveGeoAreaReferences(uint32_t areaId)
{
   // Unlike the search above, this has to visit every object, so the callback returns CONTINUE
   // whether or not it found a target.
   g_idxObjectById.forEach(
       [areaId](NetObj *object)
       {
          DataCollectionTarget *target = AsTarget(object);
          if (target != nullptr)
             target->removeGeoArea(areaId);
          return EnumerationCallbackResult::CONTINUE;
       });
}

// The constant exists for the side effect of its initialiser: the observers are registered while
// static objects are set up, with no call from elsewhere. They are given by position: the
// reference test, the removal of references, the notice of a change and the notice of a deletion.
const bool s_geoAreaObserversSet = []
{
   SetGeoAreaObservers({IsGeoAreaReferenced, RemoveGeoAreaReferences,
                        [](const OVCPMessage &update) { NotifyClientSessions(update, L"Core.GeoAreas"); },
                        [](uint32_t areaId) { NotifyClientSessions(NOTIFY_GEO_AREA_DELETED, areaId, L"Core.GeoAreas"); }});
   return true;
}();

// The report a "Report.Execute" task runs, from its "<reportId>" element;
// a text that is no GUID reads as the null GUID.
bool RunsReport(const ScheduledTask *task, void *context)
{
   // The comparison is exact and case-sensitive; tasks of other handlers are left out before their
   // parameters are looked at.
   if (wcscmp(task->getTaskHandlerId().cstr(), L"Report.Execute") != 0)
      return false;
   std::shared_ptr<ScheduledTaskParameters> parameters = task->getParameters();
   if ((parameters == nullptr) || (parameters->m_persistentData == nullptr))
      return false;
   std::wstring data = parameters->m_persistentData;
   size_t start = data.find(L"<reportId>");
   if (start == std::wstring::npos)
      return false;
   // Moves from the tag to the text behind it. In "<a><reportId>" the tag is found at 3 and is 10
   // characters long, so the text starts at 13; a GUID of 36 characters then puts end at 49, and
   // substr takes 49 - 13 = 36 characters.
   start += wcslen(L"<reportId>");
   size_t end = data.find(L"</reportId>", start);
   if (end == std::wstring::npos)
      return false;
   uuid reportId = uuid::parse(data.substr(start, end - start).c_str());
   // The context must point to a uuid; getScheduledReportingTasks passes the address of its local
   // reportId.
   return reportId.equals(*static_cast<const uuid *>(context));
}
} // namespace

void ClientSession::getObjectCategories(const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   ObjectCategoriesToMessage(&response);
   response.setField(VID_RCC, RCC_SUCCESS);
   sendMessage(response);
}

void ClientSession::modifyObjectCategory(const OVCPMessage &request)
{
   // The gate gets the request and the audit text and deals with the refusal itself, so this
   // method returns without a reply of its own.
   if (!HoldsSystemRightOrRefuse(*this, request, SYSTEM_ACCESS_OBJECT_CATEGORIES, L"Access denied on changing object category"))
      return;
   uint32_t categoryId = 0;
   uint32_t rcc = ModifyObjectCategory(request, &categoryId);
   if (rcc == RCC_SUCCESS)
   {
      // The category is looked up again for its name. It may be gone by then, so the record falls
      // back to "<unknown>" and still carries the id.
      std::shared_ptr<ObjectCategory> category = GetObjectCategory(categoryId);
      writeAuditLog(L"SYSCFG", true, 0, L"Object category \"%ls\" [%u] modified", (category != nullptr) ? category->name : L"<unknown>",
                    categoryId);
   }
   // The id goes out with failures too, where it is 0 unless ModifyObjectCategory has set it. On
   // success it tells the client which category was written.
   sendResult(request.getId(), rcc, VID_CATEGORY_ID, categoryId);
}

void ClientSession::deleteObjectCategory(const OVCPMessage &request)
{
   if (!HoldsSystemRightOrRefuse(*this, request, SYSTEM_ACCESS_OBJECT_CATEGORIES, L"Access denied on deleting object category"))
      return;
   uint32_t categoryId = request.getFieldAsUInt32(VID_CATEGORY_ID);
   // The client's force flag goes to the registry, which decides on the deletion; a refusal comes
   // back as rcc and leaves no audit record here.
   uint32_t rcc = DeleteObjectCategory(categoryId, request.getFieldAsBoolean(VID_FORCE_DELETE));
   if (rcc == RCC_SUCCESS)
      writeAuditLog(L"SYSCFG", true, 0, L"Object category [%u] deleted", categoryId);
   sendResult(request.getId(), rcc);
}

void ClientSession::getGeoAreas(const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   FillGeoAreasMessage(&response);
   response.setField(VID_RCC, RCC_SUCCESS);
   sendMessage(response);
}

void ClientSession::modifyGeoArea(const OVCPMessage &request)
{
   if (!HoldsSystemRightOrRefuse(*this, request, SYSTEM_ACCESS_GEO_AREAS, L"Access denied on changing geo area"))
      return;
   uint32_t areaId = 0;
   uint32_t rcc = ModifyGeoAreaFromMessage(request, &areaId);
   if (rcc == RCC_SUCCESS)
   {
      // As with categories, the area may have been deleted since the change, hence the null test
      // before its name is used.
      std::shared_ptr<GeoArea> area = GetGeoArea(areaId);
      writeAuditLog(L"SYSCFG", true, 0, L"Geo area \"%ls\" [%u] modified", (area != nullptr) ? area->getName() : L"<unknown>", areaId);
   }
   sendResult(request.getId(), rcc, VID_GEO_AREA_ID, areaId);
}

void ClientSession::deleteGeoArea(const OVCPMessage &request)
{
   if (!HoldsSystemRightOrRefuse(*this, request, SYSTEM_ACCESS_GEO_AREAS, L"Access denied on deleting geo area"))
      return;
   uint32_t areaId = request.getFieldAsUInt32(VID_GEO_AREA_ID);
   uint32_t rcc = DeleteGeoArea(areaId, request.getFieldAsBoolean(VID_FORCE_DELETE));
   if (rcc == RCC_SUCCESS)
      writeAuditLog(L"SYSCFG", true, 0, L"Geo area [%u] deleted", areaId);
   sendResult(request.getId(), rcc);
}

void ClientSession::findProxyForNode(const OVCPMessage &request)
{
   // The lookup accepts OBJECT_NODE only, which makes the cast to Node valid; the id of any other
   // kind of object is answered as invalid.
   auto node = std::static_pointer_cast<Node>(FindObjectById(request.getFieldAsUInt32(VID_NODE_ID), OBJECT_NODE));
   if (node == nullptr)
   {
      sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   if (!node->checkAccessRights(getUserId(), OBJECT_ACCESS_READ))
   {
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   response.setField(VID_AGENT_PROXY, node->getEffectiveProxy(ProxyKind::AGENT));
   response.setField(VID_RCC, RCC_SUCCESS);
   sendMessage(response);
}

void ClientSession::getScheduledReportingTasks(const OVCPMessage &request)
{
   // VID_JOB_ID carries the report's GUID here, not that of a scheduled task.
   uuid reportId = request.getFieldAsGUID(VID_JOB_ID);
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   // The user's id and system rights go along with the filter. A report without matching tasks is
   // no error: the reply still carries RCC_SUCCESS.
   GetScheduledTasks(&response, getUserId(), getSystemAccessRights(), RunsReport, &reportId);
   response.setField(VID_RCC, RCC_SUCCESS);
   sendMessage(response);
}
