// The maintenance journal that clients read and write. A read shows the
// entries of the object and of everything below it that the user may read.
#include "maintenance-journal-requests.h"

#include "readable-object.h"

#include "ovcore-config-tools-maintenance-journal.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <memory>
#include <vector>

namespace
{
// The object the request names, when the user holds the rights on it;
// else null with the code in the response and the reason in the debug log.
std::shared_ptr<NetObj> FindJournalObject(ClientSession &session, const OVCPMessage &request, OVCPMessage *response, uint64_t accessMask,
                                          const wchar_t *handler, const wchar_t *deniedAuditText)
{
   std::shared_ptr<NetObj> object = FindObjectWithRights(session, request, response, accessMask, {}, deniedAuditText);
   if (object == nullptr)
      session.debugPrintf(6, L"%ls: object [%u] %ls", handler, request.getFieldAsUInt32(VID_OBJECT_ID),
                          (response->getFieldAsUInt32(VID_RCC) == RCC_ACCESS_DENIED) ? L"access denied" : L"not found");
   return object;
}

// The object and every object below it that the user may read, each once.
std::vector<uint32_t> ReadableSubtree(const NetObj &object, uint32_t userId)
{
   std::vector<uint32_t> ids;
   std::unique_ptr<SharedObjectArray<NetObj>> children(object.getAllChildren(false));
   for (int i = 0; i < children->size(); i++)
   {
      NetObj *child = children->get(i);
      if (child->checkAccessRights(userId, OBJECT_ACCESS_READ))
         ids.push_back(child->getId());
   }
   ids.push_back(object.getId());
   return ids;
}
} // namespace

void HandleReadMaintenanceJournal(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   std::shared_ptr<NetObj> object = FindJournalObject(session, request, &response, OBJECT_ACCESS_READ, L"readMaintenanceJournal",
                                                      L"Maintenance journal read failed: access denied");
   if (object != nullptr)
   {
      uint32_t rcc =
          ReadMaintenanceJournal(ReadableSubtree(*object, session.getUserId()), &response, request.getFieldAsUInt32(VID_MAX_RECORDS));
      if (rcc == RCC_SUCCESS)
      {
         session.writeAuditLog(L"OBJECTS", true, object->getId(), L"Maintenance journal read successfully");
         session.debugPrintf(6, L"readMaintenanceJournal: journal of object [%u] read", object->getId());
      }
      response.setField(VID_RCC, rcc);
   }
   session.sendMessage(response);
}

void HandleWriteMaintenanceJournal(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   std::shared_ptr<NetObj> object =
       FindJournalObject(session, request, &response, OBJECT_ACCESS_EDIT_MAINT_JOURNAL, L"writeMaintenanceJournal",
                         L"New maintenance journal entry create failed: access denied");
   if (object != nullptr)
   {
      uint32_t rcc = WriteMaintenanceJournalFromMessage(request, session.getUserId());
      if (rcc == RCC_SUCCESS)
      {
         session.writeAuditLog(L"OBJECTS", true, object->getId(), L"New maintenance journal entry created successfully");
         session.debugPrintf(6, L"writeMaintenanceJournal: entry for object [%u] created", object->getId());
      }
      response.setField(VID_RCC, rcc);
   }
   session.sendMessage(response);
}

void HandleUpdateMaintenanceJournal(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   uint32_t recordId = request.getFieldAsUInt32(VID_RECORD_ID);
   std::shared_ptr<NetObj> object =
       FindJournalObject(session, request, &response, OBJECT_ACCESS_EDIT_MAINT_JOURNAL, L"updateMaintenanceJournal", nullptr);
   if ((object == nullptr) && (response.getFieldAsUInt32(VID_RCC) == RCC_ACCESS_DENIED))
      session.writeAuditLog(L"OBJECTS", false, request.getFieldAsUInt32(VID_OBJECT_ID),
                            L"Access denied on update of maintenance journal entry %u", recordId);
   if (object != nullptr)
   {
      uint32_t rcc = UpdateMaintenanceJournalRecord(request, session.getUserId());
      if (rcc == RCC_SUCCESS)
      {
         session.writeAuditLog(L"OBJECTS", true, object->getId(), L"Maintenance journal entry %u edited successfully", recordId);
         session.debugPrintf(6, L"updateMaintenanceJournal: entry %u of object [%u] edited", recordId, object->getId());
      }
      response.setField(VID_RCC, rcc);
   }
   session.sendMessage(response);
}
