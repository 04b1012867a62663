// The scheduled tasks of agent communication: renewal of agent certificates, and handling
// of unbound tunnels left idle.
#include "ovcore-comm-tunnels.h"
#include "ovcore-comm.h"

void RenewAgentCertificatesTask(const std::shared_ptr<ScheduledTaskParameters> &)
{
   RenewAgentCertificates();
}

void ProcessUnboundTunnelsTask(const std::shared_ptr<ScheduledTaskParameters> &)
{
   ProcessUnboundTunnels();
}
