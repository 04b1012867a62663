// A container: a folder of objects that an administrator arranges; it has
// no data of its own.
#pragma once

#include "ovcore-netobj.h"

class Container : public NetObj
{
 public:
   explicit Container(const wchar_t *name);

   int getObjectClass() const override { return OBJECT_CONTAINER; }
   bool isContainerObject() const override { return true; }
};
