// The index of server objects by ID: a shared-pointer index of NetObj with
// the object list queries. The global ID indexes (ovcore-objects-indexes.h)
// are of this class.
//
// Thread-safety and invariants: those of SharedPointerIndex (ovcore-kernel-index.h).
// Filters run inside the index's reader count: they may read any index but
// must not change this one.
#pragma once

#include "ovcore-kernel-index.h"
#include "ovcore-objects-netobj.h"

class ObjectIndex : public SharedPointerIndex<NetObj>
{
 public:
   // New arrays, owned by the caller, holding the objects the filter accepts
   // (all when the filter is null) in ID order.
   std::unique_ptr<SharedObjectArray<NetObj>> getObjects(bool (*filter)(NetObj *, void *) = nullptr, void *context = nullptr);
   std::unique_ptr<SharedObjectArray<NetObj>> getObjects(std::function<bool(NetObj *)> filter);
   // The same, appended to the caller's array.
   void getObjects(SharedObjectArray<NetObj> *destination, bool (*filter)(NetObj *, void *), void *context);
   void getObjects(SharedObjectArray<NetObj> *destination, std::function<bool(NetObj *)> filter);
};
