// A template group: a folder of the template tree that holds templates and
// further template groups.
//
// So far only its name; nothing of its own is stored and the tree load does
// not bring it back yet.
//
// Thread-safety: as NetObj.
#pragma once

#include "ovcore-netobj.h"

class TemplateGroup : public NetObj
{
 public:
   explicit TemplateGroup(const wchar_t *name);

   int getObjectClass() const override { return OBJECT_TEMPLATEGROUP; }
};
