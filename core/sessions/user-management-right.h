// Whether a session may act on users other than its own: the system user
// always, others with SYSTEM_ACCESS_MANAGE_USERS.
#pragma once

#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"

inline bool MayManageUsers(const ClientSession &session)
{
   return session.getUserId() == 0 || (session.getSystemAccessRights() & SYSTEM_ACCESS_MANAGE_USERS) != 0;
}
