// A VPN connector: one end of a VPN tunnel, below the node that terminates
// it, naming the networks on both sides of the tunnel.
//
// So far only what creation gives it: the name (set afterwards) and the
// hidden flag; nothing of its own is stored and the tree load does not bring
// it back yet.
//
// Thread-safety: as NetObj.
#pragma once

#include "ovcore-netobj.h"

class VPNConnector : public NetObj
{
 public:
   // A hidden connector stays out of clients' sight until it is published.
   explicit VPNConnector(bool hidden);

   int getObjectClass() const override { return OBJECT_VPNCONNECTOR; }
};
