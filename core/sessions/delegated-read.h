// Delegated read: a user who may not read an object still sees what a
// network map or dashboard shows of it, when he may read that map or
// dashboard and holds OBJECT_ACCESS_DELEGATED_READ on the object.
#pragma once

#include <ovcore-classes-delegate.h>

#include <cstdint>

class NetObj;

// Whether the context object (null: none) lets the user read the target's
// object (kind OBJECT, id the target's) or one of its items (kind ITEM, id
// the item's): the context keeps a delegated-access record that shows the
// id, the user reads the context, and holds OBJECT_ACCESS_DELEGATED_READ
// with extraRights on the target.
bool MayReadThroughDelegate(const NetObj *context, const NetObj &target, uint32_t userId, DelegateReference kind, uint32_t id,
                            uint64_t extraRights = 0);
