#include "ovcore-comm.h"

void RenewAgentCertificatesTask(const std::shared_ptr<ScheduledTaskParameters> &) {}

void ProcessUnboundTunnelsTask(const std::shared_ptr<ScheduledTaskParameters> &) {}
