// The server's state over its life: the texts of shutdown reasons, the exit code and the activated
// flag.
#include "ovcore-server.h"
#include "server-internal.h"

#include <atomic>

static std::atomic<int> s_exitCode{0};
static std::atomic<bool> s_activated{false};

const wchar_t *GetShutdownReasonText(ShutdownReason reason)
{
   switch (reason)
   {
   case SHUTDOWN_FROM_CONSOLE:
      return L"from local console";
   case SHUTDOWN_FROM_REMOTE_CONSOLE:
      return L"from remote console";
   case SHUTDOWN_BY_SIGNAL:
      return L"by signal";
   case SHUTDOWN_BY_SERVICE_MANAGER:
      return L"by service manager";
   default:
      return L"due to unknown reason";
   }
}

void SetServerExitCode(int code)
{
   s_exitCode = code;
}

int GetServerExitCode()
{
   return s_exitCode;
}

bool IsServerActivated()
{
   return s_activated;
}

void SetServerActivated()
{
   s_activated = true;
}
