// The database manager's entry point: command line, configuration, driver and connection, server
// modules and syntax, then the one command, pausing after an error when -P asks for it.
#include "dbmgr.h"
#include "transfer.h"
#include <ovdbmgr.h>
#include <ovgetopt.h>
#include <ovinit.h>
#include <ovterminal.h>
#include <ovunicode.h>
#include <cstring>

namespace
{
enum class CommandId
{
   BackgroundConvert,
   BackgroundUpgrade,
   Batch,
   Check,
   CheckDataTables,
   Convert,
   Export,
   Get,
   Import,
   Init,
   Migrate,
   ResetMonitoring,
   ResetSystemAccount,
   Set,
   SetUserPassword,
   Unlock,
   UnlockUser,
   Upgrade
};

struct Command
{
   const char *name;
   int minArgs;
   CommandId id;
   bool validateFirst; // the version gate, honouring the lock
};

const Command s_commands[] = {
    {"background-convert", 0, CommandId::BackgroundConvert, false},
    {"background-upgrade", 0, CommandId::BackgroundUpgrade, false},
    {"batch", 1, CommandId::Batch, false},
    {"check", 0, CommandId::Check, false},
    {"check-data-tables", 0, CommandId::CheckDataTables, false},
    {"convert", 0, CommandId::Convert, false},
    {"export", 1, CommandId::Export, true},
    {"get", 1, CommandId::Get, false},
    {"import", 1, CommandId::Import, false},
    {"init", 0, CommandId::Init, false},
    {"migrate", 1, CommandId::Migrate, false},
    {"online-upgrade", 0, CommandId::BackgroundUpgrade, false},
    {"reset-monitoring", 0, CommandId::ResetMonitoring, true},
    {"reset-system-account", 0, CommandId::ResetSystemAccount, true},
    {"set", 2, CommandId::Set, false},
    {"set-user-password", 1, CommandId::SetUserPassword, true},
    {"unlock", 0, CommandId::Unlock, false},
    {"unlock-user", 1, CommandId::UnlockUser, true},
    {"upgrade", 0, CommandId::Upgrade, false},
};

const Command *FindCommand(const char *name)
{
   for (const Command &command : s_commands)
   {
      if (!strcmp(command.name, name))
         return &command;
   }
   return nullptr;
}

// Ends the program: an error result pauses first when the operator asked for it.
int Finish(int exitCode)
{
   if (g_options.pauseOnError && exitCode != EXIT_DONE)
      WaitForAnyKey();
   return exitCode;
}

void ReleaseConnection()
{
   DBDisconnect(g_dbHandle);
   g_dbHandle = nullptr;
   DBUnloadDriver(g_dbDriver);
   g_dbDriver = nullptr;
}

int LoadDriver()
{
   if (!DBInit())
   {
      WriteToTerminal(L"Unable to initialize database library\n");
      return EXIT_DRIVER;
   }
   g_dbDriver = DBLoadDriver(g_dbSettings.driver, g_dbSettings.driverOptions, nullptr, nullptr);
   if (g_dbDriver == nullptr)
   {
      WriteToTerminalEx(L"Unable to load and initialize database driver \"%ls\"\n", g_dbSettings.driver);
      return EXIT_DRIVER;
   }
   // From here on failed statements are shown on the terminal, not logged, "init" included.
   DBSetUtilityQueryTracer(TraceUtilityQuery);
   return -1;
}

int CreateDatabaseAsDBA()
{
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
   db_handle_t *dba = DBConnect(g_dbDriver, g_dbSettings.server, nullptr, g_options.dbaLogin, g_options.dbaPassword, nullptr, errorText);
   if (dba == nullptr)
   {
      WriteToTerminalEx(L"Unable to connect to database server %ls as %ls (%ls)\n", g_dbSettings.server, g_options.dbaLogin, errorText);
      DBUnloadDriver(g_dbDriver);
      return EXIT_CONNECT;
   }
   g_dbHandle = dba;
   bool created = CreateDatabaseAndUser(DBGetDriverName(g_dbDriver), g_dbSettings.name, g_dbSettings.login, g_dbSettings.password);
   DBDisconnect(dba);
   g_dbHandle = nullptr;
   if (!created)
   {
      WriteToTerminal(L"Unable to create database or user\n");
      DBUnloadDriver(g_dbDriver);
      return EXIT_CREATE_DB_FAILED;
   }
   WriteToTerminal(L"Database created successfully\n");
   return -1;
}

int Connect(const Command &command)
{
   int exitCode = LoadDriver();
   if (exitCode != -1)
      return exitCode;
   if (command.id == CommandId::Init && g_options.dbaLogin != nullptr && (exitCode = CreateDatabaseAsDBA()) != -1)
      return exitCode;
   if (command.id == CommandId::Init && !CreateMissingSQLiteFile())
   {
      DBUnloadDriver(g_dbDriver);
      return EXIT_CONNECT;
   }

   g_dbHandle = ConnectToDatabase();
   if (g_dbHandle == nullptr)
   {
      DBUnloadDriver(g_dbDriver);
      return EXIT_CONNECT;
   }
   if (!LoadServerModules(g_dbSettings.modules, g_options.quiet))
   {
      ReleaseConnection();
      return EXIT_MODULE;
   }
   return -1;
}

int DetectSyntax()
{
   g_dbSyntax = DBGetSyntax(g_dbHandle, g_options.fallbackSyntax);
   if (g_dbSyntax == DB_SYNTAX_UNKNOWN)
   {
      WriteToTerminal(L"Unable to determine database syntax\n");
      ReleaseConnection();
      return EXIT_SYNTAX;
   }
   return -1;
}

wchar_t *WideArgument(const char *argument)
{
   return WideStringFromMBString(argument);
}

bool RunConfigurationCommand(const Command &command, char *args[])
{
   wchar_t *name = WideArgument(args[0]);
   bool done;
   if (command.id == CommandId::Get)
   {
      done = PrintConfigurationVariables(name);
   }
   else
   {
      wchar_t *value = WideArgument(args[1]);
      done = SetConfigurationVariable(name, value);
      MemFree(value);
   }
   MemFree(name);
   return done;
}

bool RunTransferCommand(const Command &command, const char *argument)
{
   wchar_t *path = WideArgument(argument);
   bool done;
   if (command.id == CommandId::Export)
      done = ExportDatabase(path);
   else if (command.id == CommandId::Import)
      done = ImportDatabase(path);
   else
      done = MigrateDatabase(path);
   MemFree(path);
   return done;
}

bool RunAccountCommand(const Command &command, const char *argument)
{
   wchar_t *login = WideArgument(argument);
   bool done = (command.id == CommandId::SetUserPassword) ? SetUserPassword(login) : UnlockUser(login);
   MemFree(login);
   return done;
}

// Every command but "init" succeeds or fails; a failed one ends with EXIT_FAILED.
bool RunResultCommand(const Command &command, char *args[])
{
   switch (command.id)
   {
   case CommandId::Convert:
      if (ConvertToTimescale())
         return true;
      WriteToTerminal(L"Database conversion \033[1;31mFAILED\033[0m\n");
      return false;
   case CommandId::BackgroundConvert:
      if (BackgroundConvert())
         return true;
      WriteToTerminal(L"Background data tables conversion \033[1;31mFAILED\033[0m\n");
      return false;
   case CommandId::BackgroundUpgrade:
      return RunPendingOnlineUpgrades();
   case CommandId::Check:
   case CommandId::CheckDataTables:
      g_options.checkDataTablesOnly = (command.id == CommandId::CheckDataTables);
      return CheckDatabase();
   case CommandId::Export:
   case CommandId::Import:
   case CommandId::Migrate:
      return RunTransferCommand(command, args[0]);
   case CommandId::ResetMonitoring:
      return ResetMonitoringState();
   case CommandId::ResetSystemAccount:
      return ResetSystemAccount();
   case CommandId::SetUserPassword:
   case CommandId::UnlockUser:
      return RunAccountCommand(command, args[0]);
   case CommandId::Unlock:
      return UnlockDatabase();
   case CommandId::Upgrade:
      return UpgradeDatabase();
   case CommandId::Batch:
      return ExecSQLBatch(args[0], g_options.showSelectOutput);
   case CommandId::Get:
   case CommandId::Set:
      return RunConfigurationCommand(command, args);
   case CommandId::Init:
      break;
   }
   return false;
}

int RunCommand(const Command &command, int argCount, char *args[], bool *skipPause)
{
   if (command.id == CommandId::Init)
      return InitCommand((argCount > 0) ? args[0] : nullptr, skipPause);
   if (command.validateFirst && !ValidateDatabase(false))
      return EXIT_FAILED;
   return RunResultCommand(command, args) ? EXIT_DONE : EXIT_FAILED;
}

int Run(int argc, char *argv[])
{
   ResolveConfigFileLocation(g_options.configFile, MAX_PATH);
   int exitCode = ParseCommandLine(argc, argv);
   if (exitCode != -1)
      return exitCode;
   if (!g_options.quiet)
      PrintBanner();

   if (optind >= argc)
   {
      WriteToTerminal(L"Command missing. Type ovdbmgr -h for command line syntax.\n");
      return Finish(EXIT_USAGE);
   }
   const Command *command = FindCommand(argv[optind]);
   if (command == nullptr)
   {
      WriteToTerminalEx(L"Invalid command \"%s\". Type ovdbmgr -h for command line syntax.\n", argv[optind]);
      return Finish(EXIT_USAGE);
   }
   int argCount = argc - optind - 1;
   if (argCount < command->minArgs)
   {
      WriteToTerminal(L"Required command argument(s) missing\n");
      return Finish(EXIT_USAGE);
   }

   if ((exitCode = LoadConfiguration()) != -1 || (exitCode = Connect(*command)) != -1)
      return Finish(exitCode);
   if (command->id != CommandId::Init && (exitCode = DetectSyntax()) != -1)
      return Finish(exitCode);

   bool skipPause = false;
   exitCode = RunCommand(*command, argCount, argv + optind + 1, &skipPause);
   if (command->id != CommandId::Init && IsOnlineUpgradePending())
      WriteToTerminal(
          L"\n\033[31;1mWARNING:\033[0m Background upgrades pending. Please run \033[1movdbmgr background-upgrade\033[0m when possible.\n");
   MemFree(g_options.adminPassword);
   MemFree(g_options.dbaLogin);
   MemFree(g_options.dbaPassword);
   ReleaseConnection();
   return skipPause ? exitCode : Finish(exitCode);
}
} // namespace

int main(int argc, char *argv[])
{
   InitOrvaneProcess(true, false);
   return Run(argc, argv);
}
