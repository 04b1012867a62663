// Installing the service: the unit file with its quoted command line, account and restart after
// a failure, and its start type; an existing unit changes its start type only.
#include "service-manager.h"

#include <ovcore-kernel-config.h>
#include <ovterminal.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// systemd restarts the server this long after it ended with a failure, which
// includes a cluster node that leaves with its restart-into-standby code.
static const int RESTART_DELAY_SECONDS = 30;

// The unit's command line puts each path in double quotes. systemd would
// read a quote or backslash inside as an escape and expand "%" and "$", so
// the last two are doubled and the first two, like line breaks that would
// end the setting, are refused: no path can add words or settings.
static bool QuoteUnitArgument(const std::string &value, std::string *quoted)
{
   quoted->assign("\"");
   for (char c : value)
   {
      if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
         return false;
      if (c == '%' || c == '$')
         quoted->push_back(c);
      quoted->push_back(c);
   }
   quoted->push_back('"');
   return true;
}

static std::string ToUTF8(const wchar_t *text)
{
   if (text == nullptr)
      return std::string();
   char *utf8 = String(text).getUTF8String();
   std::string result(utf8);
   MemFree(utf8);
   return result;
}

// User names as useradd accepts them; anything else could break the unit.
static bool IsValidLogin(const std::string &login)
{
   if (login.empty() || login[0] == '-')
      return false;
   for (size_t i = 0; i < login.size(); i++)
   {
      char c = login[i];
      bool plain = isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-';
      if (!plain && !(c == '$' && i == login.size() - 1))
         return false;
   }
   return true;
}

// systemd resolves the unit's paths from "/", so a relative configuration
// path is made absolute against the folder the operator installed from.
static std::string GetAbsoluteConfigPath()
{
   FindConfigFile();
   std::string path = ToUTF8(g_szConfigFile);
   if (!path.empty() && path[0] == '/')
      return path;
   char folder[4096];
   if (getcwd(folder, sizeof(folder)) == nullptr)
      return path;
   return std::string(folder) + "/" + path;
}

static bool BuildCommandLine(const std::string &executablePath, bool checkDatabase, std::string *commandLine, std::string *failure)
{
   std::string executable, config;
   if (executablePath.empty() || !QuoteUnitArgument(executablePath, &executable))
   {
      *failure = "unsupported character in executable path";
      return false;
   }
   if (!QuoteUnitArgument(GetAbsoluteConfigPath(), &config))
   {
      *failure = "unsupported character in configuration file path";
      return false;
   }
   *commandLine = executable + " -d --config " + config + (checkDatabase ? " --check-db" : "");
   return true;
}

static std::string BuildUnitFile(const std::string &commandLine, const std::string &login)
{
   std::string unit = "# This service provides core functionality of Orvane management server\n"
                      "[Unit]\n"
                      "Description=Orvane Core\n"
                      "Wants=network-online.target\n"
                      "After=network-online.target\n"
                      "\n"
                      "[Service]\n"
                      "Type=simple\n"
                      "ExecStart=" +
                      commandLine +
                      "\n"
                      "Restart=on-failure\n"
                      "RestartSec=" +
                      std::to_string(RESTART_DELAY_SECONDS) + "\n";
   if (!login.empty())
      unit += "User=" + login + "\n";
   unit += "\n"
           "[Install]\n"
           "WantedBy=multi-user.target\n";
   return unit;
}

// Enabled units start with the system; a manual-start unit only on request.
static bool SetStartType(bool manualStart)
{
   std::string failure;
   StringList reload;
   reload.add(L"daemon-reload");
   if (RunSystemctl(reload, &failure) && RunSystemctlOnUnit(manualStart ? L"disable" : L"enable", &failure))
      return true;
   WriteToTerminalEx(L"WARNING: cannot set service start type (%s)\n", failure.c_str());
   return false;
}

static bool CreateServiceUnit(const std::string &executablePath, const std::string &login, bool checkDatabase)
{
   std::string commandLine, failure;
   if (!login.empty() && !IsValidLogin(login))
      failure = "invalid login name";
   else if (BuildCommandLine(executablePath, checkDatabase, &commandLine, &failure) &&
            WriteServiceUnit(BuildUnitFile(commandLine, login), &failure))
      return true;
   WriteToTerminalEx(L"ERROR: Cannot create service (%s)\n", failure.c_str());
   return false;
}

void InstallService(const std::string &executablePath, const wchar_t *login, bool manualStart, bool checkDatabase)
{
   if (!ConnectToServiceManager())
      return;

   struct stat st;
   const wchar_t *action;
   if (stat(GetServiceUnitPath().c_str(), &st) == 0)
   {
      // An existing unit keeps its command line and account: only the start type changes.
      WriteToTerminal(L"WARNING: Service named '" SERVICE_NAME L"' already exist\n");
      action = L"updated";
   }
   else if (CreateServiceUnit(executablePath, ToUTF8(login), checkDatabase))
   {
      action = L"created";
   }
   else
   {
      return;
   }

   bool startTypeSet = SetStartType(manualStart);
   WriteToTerminalEx(L"Orvane Core service %ls %ls\n", action, startTypeSet ? L"successfully" : L"with warnings");
}
