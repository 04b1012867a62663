// Whether a user holds access rights on an object: what a subsystem asks
// before it lets a user act on an object (for example schedule maintenance).
//
// Thread-safety: any thread.
#pragma once

#include "ovcore-kernel-object-access.h"
#include "ovcore-objects-access-rights.h"

#include <cstdint>

// Answered from the object's effective rights: granted when the user holds
// every bit of accessRights.
ObjectAccessCheck CheckUserObjectAccess(uint32_t userId, uint32_t objectId, uint64_t accessRights);

// Gives the task scheduler, below this layer, the check of the maintenance
// right a maintenance task needs on its object.
void InstallMaintenanceAccessCheck();
