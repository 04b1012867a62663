// A wireless domain: the wireless controllers (nodes) of one wireless
// network and the access points they manage, which its polls find and
// create below it.
//
// So far only its name; it has no polls yet, nothing of its own is stored
// and the tree load does not bring it back yet.
//
// Thread-safety: as NetObj.
#pragma once

#include "ovcore-netobj.h"

class WirelessDomain : public NetObj
{
 public:
   explicit WirelessDomain(const wchar_t *name);

   int getObjectClass() const override { return OBJECT_WIRELESSDOMAIN; }
   bool isContainerObject() const override { return true; }
};
