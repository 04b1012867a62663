// The object checks that the data collection requests share.
#include "dc-request-object.h"

#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

// Looks up the object a request names and checks it, with the kind test passed in as a function
// such as the two predicates here.
bool IsDataCollectionTarget(const NetObj &object)
{
   return object.isDataCollectionTarget();
}

bool IsDataCollectionOwner(const NetObj &object)
{
   return object.isDataCollectionTarget() || (object.getObjectClass() == OBJECT_TEMPLATE);
}

uint32_t FindRequestObject(const OVCPMessage &request, uint32_t userId, uint64_t rights, bool (*accepts)(const NetObj &),
                           std::shared_ptr<NetObj> *object)
{
   *object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
   if (*object == nullptr)
      return RCC_INVALID_OBJECT_ID;
   // On this refusal and the next, *object already points to the object found, so a caller must go
   // by the result code and not by the pointer.
   if ((rights != 0) && !(*object)->checkAccessRights(userId, rights))
      return RCC_ACCESS_DENIED;
   return accepts(**object) ? RCC_SUCCESS : RCC_INCOMPATIBLE_OPERATION;
}
