#include "ovcore-topology-vrrp.h"

std::shared_ptr<VrrpInfo> GetVRRPInfo(Node *)
{
   return nullptr;
}
