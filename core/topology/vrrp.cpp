// The VRRP virtual routers a node takes part in, which its topology poll does not read yet.
#include "ovcore-topology-vrrp.h"

std::shared_ptr<VrrpInfo> GetVRRPInfo(Node *)
{
   return nullptr;
}
