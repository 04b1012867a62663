#include "ovcore-comm.h"

void DeployAgentPackageTask(const std::shared_ptr<ScheduledTaskParameters> &) {}

void RenewAgentCertificatesTask(const std::shared_ptr<ScheduledTaskParameters> &) {}

void ProcessUnboundTunnelsTask(const std::shared_ptr<ScheduledTaskParameters> &) {}
