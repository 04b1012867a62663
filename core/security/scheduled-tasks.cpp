// The scheduled checks of user authentication tokens, which do nothing yet, and reloads of CRLs.
#include "ovcore-security.h"

#include <ovagent-crl.h>
#include <ovlog.h>

void CheckUserAuthTokensTask(const std::shared_ptr<ScheduledTaskParameters> &) {}

void ReloadCRLsTask(const std::shared_ptr<ScheduledTaskParameters> &)
{
   ovlog_debug_tag(L"crypto.cert", 2, L"Reloading all registered CRLs");
   ReloadAllCRLs();
}
