// The object access checks that object, node information, topology and map
// requests share.
#include "readable-object.h"

#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-sessions.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

// Turns an object id into an object the session's user may work with, or into a refusal. The three
// public functions differ in where the id comes from and where the result code goes; GrantedObject
// makes the decision for all of them. Callers need only test the returned pointer for null.
std::shared_ptr<NetObj> FindReadableObject(ClientSession &session, const OVCPMessage &request, OVCPMessage *response,
                                           std::initializer_list<int> classes, const wchar_t *deniedAuditText)
{
   return FindObjectWithRights(session, request, response, OBJECT_ACCESS_READ, classes, deniedAuditText);
}

// The object when the user holds every right of accessRights on it; else
// null with *rcc saying why.
static std::shared_ptr<NetObj> GrantedObject(ClientSession &session, std::shared_ptr<NetObj> object, uint64_t accessRights,
                                             uint32_t *rcc, const wchar_t *deniedAuditText)
{
   // An object outside the wanted classes was already dropped by the lookup, so it is reported as
   // missing, with no audit record.
   if (object == nullptr)
   {
      *rcc = RCC_INVALID_OBJECT_ID;
      return nullptr;
   }
   if (!object->checkAccessRights(session.getUserId(), accessRights))
   {
      *rcc = RCC_ACCESS_DENIED;
      // The text is passed as an argument of "%ls", so a percent sign in it is not read as a
      // format.
      if (deniedAuditText != nullptr)
         session.writeAuditLog(L"OBJECTS", false, object->getId(), L"%ls", deniedAuditText);
      return nullptr;
   }
   *rcc = RCC_SUCCESS;
   return object;
}

std::shared_ptr<NetObj> FindObjectWithRights(ClientSession &session, const OVCPMessage &request, OVCPMessage *response, uint64_t accessMask,
                                             std::initializer_list<int> classes, const wchar_t *deniedAuditText)
{
   uint32_t id = request.getFieldAsUInt32(VID_OBJECT_ID);
   uint32_t rcc;
   // An empty class list selects the unfiltered lookup; GrantedObject sets rcc on each of its
   // paths.
   std::shared_ptr<NetObj> object = GrantedObject(session, (classes.size() == 0) ? FindObjectById(id) : FindObjectById(id, classes),
                                                  accessMask, &rcc, deniedAuditText);
   // On success VID_RCC is left unset: the caller still has to write its own result.
   if (object == nullptr)
      response->setField(VID_RCC, rcc);
   return object;
}

std::shared_ptr<NetObj> FindObjectForAccess(ClientSession &session, uint32_t objectId, int objectClass, uint32_t accessRights,
                                            uint32_t *rcc, const wchar_t *deniedAuditText)
{
   return GrantedObject(session, FindObjectById(objectId, objectClass), accessRights, rcc, deniedAuditText);
}
