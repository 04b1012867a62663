// The object right checks that object requests share.
#include "readable-object.h"

#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-sessions.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

std::shared_ptr<NetObj> FindReadableObject(ClientSession &session, const OVCPMessage &request, OVCPMessage *response,
                                           std::initializer_list<int> classes, const wchar_t *deniedAuditText)
{
   return FindObjectWithRights(session, request, response, OBJECT_ACCESS_READ, classes, deniedAuditText);
}

std::shared_ptr<NetObj> FindObjectWithRights(ClientSession &session, const OVCPMessage &request, OVCPMessage *response, uint64_t accessMask,
                                             std::initializer_list<int> classes, const wchar_t *deniedAuditText)
{
   uint32_t id = request.getFieldAsUInt32(VID_OBJECT_ID);
   std::shared_ptr<NetObj> object = (classes.size() == 0) ? FindObjectById(id) : FindObjectById(id, classes);
   if (object == nullptr)
   {
      response->setField(VID_RCC, RCC_INVALID_OBJECT_ID);
      return nullptr;
   }
   if (!object->checkAccessRights(session.getUserId(), accessMask))
   {
      response->setField(VID_RCC, RCC_ACCESS_DENIED);
      if (deniedAuditText != nullptr)
         session.writeAuditLog(L"OBJECTS", false, object->getId(), L"%ls", deniedAuditText);
      return nullptr;
   }
   return object;
}
