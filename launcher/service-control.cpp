// Removing, starting and stopping the service through systemctl; with -m a service set up for
// manual start is not started.
#include "service-manager.h"

#include <ovterminal.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

// The unit is removed from the start-up targets first, so a failure leaves
// it installed as it was.
void RemoveService()
{
   if (!ConnectToServiceManager())
      return;

   std::string path = GetServiceUnitPath();
   if (access(path.c_str(), F_OK) != 0)
   {
      WriteToTerminalEx(L"ERROR: Cannot open service named '" SERVICE_NAME L"' (%s)\n", strerror(errno));
      return;
   }

   std::string failure;
   StringList reload;
   reload.add(L"daemon-reload");
   bool removed = RunSystemctlOnUnit(L"disable", &failure);
   if (removed && unlink(path.c_str()) != 0)
   {
      failure = strerror(errno);
      removed = false;
   }
   if (removed && !RunSystemctl(reload, &failure))
      removed = false;

   if (removed)
      WriteToTerminal(L"Orvane Core service deleted successfully\n");
   else
      WriteToTerminalEx(L"ERROR: Cannot remove service named '" SERVICE_NAME L"' (%s)\n", failure.c_str());
}

// A unit that is not enabled starts only on request: the manual start type.
static bool IsConfiguredForManualStart(bool *manual, std::string *failure)
{
   StringList arguments;
   arguments.add(L"is-enabled");
   arguments.add(L"" SERVICE_UNIT_NAME);
   std::string output;
   bool enabled = RunSystemctl(arguments, failure, &output);
   while (!output.empty() && isspace(static_cast<unsigned char>(output.back())))
      output.pop_back();
   if (enabled)
   {
      *manual = false;
      return true;
   }
   if (output == "disabled")
   {
      *manual = true;
      return true;
   }
   if (!output.empty())
      *failure = output;
   return false;
}

void StartCoreService(bool ignoreManualStart)
{
   if (ignoreManualStart)
   {
      bool manual;
      std::string failure;
      if (!IsConfiguredForManualStart(&manual, &failure))
      {
         WriteToTerminalEx(L"ERROR: Cannot query configuration for service '" SERVICE_NAME L"' (%s)\n", failure.c_str());
      }
      else if (manual)
      {
         WriteToTerminal(L"Orvane Core service configured for manual startup - not starting\n");
         return;
      }
   }

   std::string failure;
   if (RunSystemctlOnUnit(L"start", &failure))
      WriteToTerminal(L"Orvane Core service started successfully\n");
   else
      WriteToTerminalEx(L"ERROR: Cannot start service named '" SERVICE_NAME L"' (%s)\n", failure.c_str());
}

void StopCoreService()
{
   std::string failure;
   if (RunSystemctlOnUnit(L"stop", &failure))
      WriteToTerminal(L"Orvane Core service stopped successfully\n");
   else
      WriteToTerminalEx(L"ERROR: Cannot stop service named '" SERVICE_NAME L"' (%s)\n", failure.c_str());
}
