// The class and deletion tests every lookup applies.
#pragma once

#include "ovcore-objects-netobj.h"

// Any class for -1.
inline bool IsOfClass(const NetObj &object, int objectClass)
{
   return objectClass == -1 || object.getObjectClass() == objectClass;
}

inline bool IsLiveOfClass(const NetObj &object, int objectClass)
{
   return !object.isDeleted() && IsOfClass(object, objectClass);
}
