// The scheduled checks of user authentication tokens and reloads of CRLs, which do nothing yet.
#include "ovcore-security.h"

void CheckUserAuthTokensTask(const std::shared_ptr<ScheduledTaskParameters> &) {}

void ReloadCRLsTask(const std::shared_ptr<ScheduledTaskParameters> &) {}
