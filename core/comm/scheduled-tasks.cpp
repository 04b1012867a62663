#include "ovcore-comm.h"

void UploadFileTask(const std::shared_ptr<ScheduledTaskParameters> &) {}

void RenewAgentCertificatesTask(const std::shared_ptr<ScheduledTaskParameters> &) {}

void ProcessUnboundTunnelsTask(const std::shared_ptr<ScheduledTaskParameters> &) {}
