// A client's comments on an object and the object's responsible users,
// each editable with the modify right or with its own narrower right.
#include "object-annotation-requests.h"

#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-sessions.h"
#include "stored-object-change.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <cstdlib>

namespace
{
// The object of VID_OBJECT_ID when the user holds the modify right or the
// narrower one on it; otherwise the refusal is in the reply.
std::shared_ptr<NetObj> FindAnnotatableObject(const ClientSession &session, const OVCPMessage &request, OVCPMessage *response,
                                              uint64_t narrowRight)
{
   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
   if (object == nullptr)
   {
      response->setField(VID_RCC, RCC_INVALID_OBJECT_ID);
      return nullptr;
   }
   if (!object->checkAccessRights(session.getUserId(), OBJECT_ACCESS_MODIFY) &&
       !object->checkAccessRights(session.getUserId(), narrowRight))
   {
      response->setField(VID_RCC, RCC_ACCESS_DENIED);
      return nullptr;
   }
   return object;
}
} // namespace

void HandleUpdateObjectComments(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   // Success is answered without a result code, which clients read as success.
   if (std::shared_ptr<NetObj> object = FindAnnotatableObject(session, request, &response, OBJECT_ACCESS_EDIT_COMMENTS))
   {
      wchar_t *comments = request.getFieldAsString(VID_COMMENTS);
      object->setComments(comments);
      free(comments);
      uint32_t rcc = StoredChangeResult(object);
      if (rcc != RCC_SUCCESS)
         response.setField(VID_RCC, rcc);
   }
   session.sendMessage(response);
}

void HandleUpdateResponsibleUsers(ClientSession &session, const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   if (std::shared_ptr<NetObj> object = FindAnnotatableObject(session, request, &response, OBJECT_ACCESS_EDIT_RESP_USERS))
   {
      object->setResponsibleUsersFromMessage(request, &session);
      response.setField(VID_RCC, StoredChangeResult(object));
   }
   session.sendMessage(response);
}
