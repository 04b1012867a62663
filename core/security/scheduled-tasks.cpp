#include "ovcore-security.h"

void CheckUserAuthTokensTask(const std::shared_ptr<ScheduledTaskParameters> &) {}

void ReloadCRLsTask(const std::shared_ptr<ScheduledTaskParameters> &) {}
