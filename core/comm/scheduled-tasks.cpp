// The scheduled task of agent communication: renewal of agent certificates.
#include "ovcore-comm-tunnels.h"
#include "ovcore-comm.h"

void RenewAgentCertificatesTask(const std::shared_ptr<ScheduledTaskParameters> &)
{
   RenewAgentCertificates();
}
