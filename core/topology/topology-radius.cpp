// The reach of a topology map: a client's out-of-range radius falls back to
// the server's default.
#include "ovcore-kernel-configvars.h"
#include "ovcore-topology-radius.h"

int EffectiveTopologyRadius(int radius)
{
   return ((radius >= 1) && (radius <= 255)) ? radius : ConfigReadInt(L"Topology.DefaultDiscoveryRadius", 5);
}
