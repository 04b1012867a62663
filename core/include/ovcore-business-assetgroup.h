// An asset group: a folder of the asset tree that holds assets and further
// asset groups.
//
// So far only its name; nothing of its own is stored and the tree load does
// not bring it back yet.
//
// Thread-safety: as NetObj.
#pragma once

#include "ovcore-objects-netobj.h"

class AssetGroup : public NetObj
{
 public:
   explicit AssetGroup(const wchar_t *name);

   int getObjectClass() const override { return OBJECT_ASSETGROUP; }
};
