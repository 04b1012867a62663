// Queries over the whole store that report relations between objects: who
// is whose ancestor and which rights a user holds on which objects, the
// latter written to "object_access_snapshot" for reporting.
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>

// True when the object childId exists and parentId is among its parents at
// any depth.
bool IsParentObject(uint32_t parentId, uint32_t childId);

// Replaces the user's rows of "object_access_snapshot" with the objects of
// the class (-1 or a code outside 1..45: every object) on which the user
// holds any right, in one transaction: on failure the previous rows stay.
bool CreateObjectAccessSnapshot(uint32_t userId, int objectClass);
