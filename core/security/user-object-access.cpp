#include "ovcore-security-object-access.h"

// User accounts and object access lists are not part of the server yet: only
// the system user (0) holds rights, and it holds all of them. No object has
// the id 0.
ObjectAccessCheck CheckUserObjectAccess(uint32_t userId, uint32_t objectId, uint32_t)
{
   if (objectId == 0)
      return ObjectAccessCheck::NO_SUCH_OBJECT;
   return (userId == 0) ? ObjectAccessCheck::GRANTED : ObjectAccessCheck::DENIED;
}
