// The installed admission of reported addresses into the discovery
// pipeline; an address reported before the start-up installs it is dropped.
#include "ovcore-topology-discovery.h"

static PotentialNodeAdmission s_admission = nullptr;

void SetPotentialNodeAdmission(PotentialNodeAdmission admission)
{
   s_admission = admission;
}

void CheckPotentialNode(const InetAddress &address, int32_t zoneUIN, int source, uint32_t sourceNodeId)
{
   if (s_admission != nullptr)
      s_admission(address, zoneUIN, source, sourceNodeId);
}
