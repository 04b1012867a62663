// The one way a script class hands out a monitored object, or a list of
// them, that one of its attributes leads to: only when the VM's security context grants "read"
// on that object. Every object-valued attribute goes through it, so a
// script never reaches an object its user may not see, whatever class it
// came through. A VM without a security context reads everything; a
// refusal is logged by the VM and reads as null, never as an error.
//
// Thread-safety: runs on the thread of the VM; the object index has its
// own lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class NetObj;
class OVSL_Value;
class OVSL_VM;

// The object's own script object, or null when there is no object or the
// script may not read it.
OVSL_Value *ReadableObjectForOVSL(OVSL_VM *vm, const std::shared_ptr<NetObj> &object);
// The same for the object with the identifier (any class); 0 gives null.
OVSL_Value *ReadableObjectForOVSL(OVSL_VM *vm, uint32_t objectId);
// The same for an object of that class only: one of another class gives null.
OVSL_Value *ReadableObjectForOVSL(OVSL_VM *vm, uint32_t objectId, int objectClass);
// An array of the script objects of those the script may read, in their
// order, without a gap for those it may not.
OVSL_Value *ReadableObjectsForOVSL(OVSL_VM *vm, const std::vector<std::shared_ptr<NetObj>> &objects);
// The zone of that UIN the same way; null too while zoning is off, whatever
// zone the UIN names.
OVSL_Value *ReadableZoneForOVSL(OVSL_VM *vm, int32_t zoneUIN);
