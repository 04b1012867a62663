// The store gives a new object its identifier and GUID when it inserts it;
// NetObj lets it reach them through this class only.
#pragma once

#include "ovcore-objects-netobj.h"

class ObjectIdentity
{
 public:
   static void setId(NetObj &object, uint32_t objectId) { object.id = objectId; }
   static void setGuid(NetObj &object, const uuid &objectGuid) { object.guid = objectGuid; }
};
