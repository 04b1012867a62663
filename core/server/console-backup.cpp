// BACKUP: device configuration backup of one node through the backup
// service interface of the server modules.
#include "console-commands.h"

#include <ovcore-comm-device-backup.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-lookup.h>
#include <ovsrvconsole.h>
#include <ovtext.h>
#include <ovunicode-string.h>

#include <cwchar>
#include <string>

enum class BackupRequest
{
   STATUS,
   START,
   SHOW
};

// By ID when the argument is a number, else by name.
static std::shared_ptr<Node> FindBackupNode(const wchar_t *argument)
{
   wchar_t *end;
   uint32_t id = static_cast<uint32_t>(wcstoul(argument, &end, 0));
   std::shared_ptr<NetObj> object = ((*end == 0) && (id != 0)) ? FindObjectById(id, OBJECT_NODE) : FindObjectByName(argument, OBJECT_NODE);
   return ((object != nullptr) && !object->isDeleted()) ? std::static_pointer_cast<Node>(object) : nullptr;
}

static const wchar_t *JobStateText(int32_t jobStatus)
{
   switch (jobStatus)
   {
   case 0:
      return L"SUCCESSFUL";
   case 1:
      return L"FAILED";
   default:
      return L"UNKNOWN";
   }
}

static void ShowBackupStatus(const Node &node, ServerConsole *console)
{
   console->printf(L"Node:       %ls [%u]\n", node.getName(), node.getId());
   console->printf(L"Registered: %ls\n", CfgBackupIsDeviceRegistered(node) ? L"yes" : L"no");
   DeviceBackupJobStatus job = CfgBackupGetLastJobStatus(node);
   console->printf(L"Last job:   %ls\n\n",
                   (job.status == DeviceBackupApiStatus::SUCCESS) ? JobStateText(job.jobStatus) : GetDeviceBackupApiErrorMessage(job.status));
}

static void StartBackupJob(const Node &node, ServerConsole *console)
{
   DeviceBackupApiStatus status = CfgBackupStartJob(node);
   if (status == DeviceBackupApiStatus::SUCCESS)
      console->printf(L"Backup job started for node %ls [%u]\n\n", node.getName(), node.getId());
   else
      console->printf(L"ERROR: %ls\n\n", GetDeviceBackupApiErrorMessage(status));
}

static std::wstring ConfigurationText(const uint8_t *config, size_t size)
{
   return UTF8ToWide(std::string(reinterpret_cast<const char *>(config), size).c_str());
}

static void ShowLatestBackup(const Node &node, ServerConsole *console)
{
   DeviceConfigBackupResult result = CfgBackupGetLatestBackup(node);
   if (result.status != DeviceBackupApiStatus::SUCCESS)
   {
      console->printf(L"ERROR: %ls\n\n", GetDeviceBackupApiErrorMessage(result.status));
      return;
   }
   const DeviceConfigBackup &backup = result.backup;
   wchar_t timestamp[64];
   time_t t = static_cast<time_t>(backup.timestamp);
   struct tm local;
   if ((localtime_r(&t, &local) == nullptr) || (wcsftime(timestamp, 64, L"%Y-%m-%d %H:%M:%S", &local) == 0))
      timestamp[0] = 0;
   console->printf(L"Node:      %ls [%u]\n", node.getName(), node.getId());
   console->printf(L"Timestamp: %ls\n", timestamp);
   console->printf(L"Binary:    %ls\n\n", backup.isBinary ? L"yes" : L"no");
   if (backup.isBinary)
   {
      console->write(L"(binary data not displayed)\n");
      return;
   }
   if (backup.runningConfig != nullptr)
      console->printf(L"=== Running Configuration ===\n%ls\n", ConfigurationText(backup.runningConfig, backup.runningConfigSize).c_str());
   if (backup.startupConfig != nullptr)
      console->printf(L"\n=== Startup Configuration ===\n%ls\n", ConfigurationText(backup.startupConfig, backup.startupConfigSize).c_str());
}

static void RunBackupRequest(BackupRequest request, const wchar_t *argument, ServerConsole *console)
{
   std::shared_ptr<Node> node = FindBackupNode(argument);
   if (node == nullptr)
   {
      console->write(L"ERROR: Node not found\n\n");
      return;
   }
   switch (request)
   {
   case BackupRequest::STATUS:
      ShowBackupStatus(*node, console);
      break;
   case BackupRequest::START:
      StartBackupJob(*node, console);
      break;
   case BackupRequest::SHOW:
      ShowLatestBackup(*node, console);
      break;
   }
}

int ConsoleBackup(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t subcommand[CONSOLE_WORD_SIZE], node[CONSOLE_WORD_SIZE];
   ExtractWordW(ExtractWordW(arguments, subcommand), node);
   BackupRequest request;
   if (IsCommand(L"STATUS", subcommand, 2))
      request = BackupRequest::STATUS;
   else if (IsCommand(L"START", subcommand, 3))
      request = BackupRequest::START;
   else if (IsCommand(L"SHOW", subcommand, 2))
      request = BackupRequest::SHOW;
   else
   {
      console->write(L"ERROR: Invalid BACKUP subcommand\n\n");
      return CONSOLE_CONTINUE;
   }
   if (node[0] == 0)
   {
      console->write(L"ERROR: Missing node ID or name\n\n");
      return CONSOLE_CONTINUE;
   }
   RunBackupRequest(request, node, console);
   return CONSOLE_CONTINUE;
}
