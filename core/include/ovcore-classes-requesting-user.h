// The user on whose behalf a client's request changes an object, for the
// access checks the classes run on the objects the request names: the
// session's user, or 0 for a change without a session.
#pragma once

#include "ovcore-kernel-generic-client-session.h"
#include "ovcore-objects-session-access.h"

#include <cstdint>

inline uint32_t RequestingUserId(ClientSession *session)
{
   GenericClientSession *generic = GenericSessionOf(session);
   return (generic != nullptr) ? generic->getUserId() : 0;
}
