// Whether a user holds the given access rights on an object, or the object does not exist.
#include "ovcore-security-object-access.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-kernel-scheduler.h"

ObjectAccessCheck CheckUserObjectAccess(uint32_t userId, uint32_t objectId, uint64_t accessRights)
{
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   if (object == nullptr)
      return ObjectAccessCheck::NO_SUCH_OBJECT;
   return object->checkAccessRights(userId, accessRights) ? ObjectAccessCheck::GRANTED : ObjectAccessCheck::DENIED;
}

static ObjectAccessCheck CheckMaintenanceAccess(uint32_t userId, uint32_t objectId)
{
   return CheckUserObjectAccess(userId, objectId, OBJECT_ACCESS_MAINTENANCE);
}

void InstallMaintenanceAccessCheck()
{
   SetMaintenanceAccessCheck(CheckMaintenanceAccess);
}
