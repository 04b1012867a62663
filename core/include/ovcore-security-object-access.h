// Whether a user holds access rights on an object: what a subsystem asks
// before it lets a user act on an object (for example schedule maintenance).
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>

enum class ObjectAccessCheck
{
   GRANTED,
   DENIED,
   NO_SUCH_OBJECT
};

// The maintenance right on an object.
#define OBJECT_ACCESS_MAINTENANCE 0x00008000u

ObjectAccessCheck CheckUserObjectAccess(uint32_t userId, uint32_t objectId, uint32_t accessRights);
