// The store gives a new object its identifier and GUID when it inserts it.
// NObject keeps both for its derived classes to set; the store, not being
// one, reaches them through this accessor, which derives only to name them.
#pragma once

#include "ovcore-netobj.h"

class ObjectIdentity : private NetObj
{
 public:
   static void setId(NetObj &object, uint32_t objectId) { object.*(&ObjectIdentity::id) = objectId; }
   static void setGuid(NetObj &object, const uuid &objectGuid) { object.*(&ObjectIdentity::guid) = objectGuid; }
};
