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
