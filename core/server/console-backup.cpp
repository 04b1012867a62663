// BACKUP: device configuration backup of one node through the backup
// service interface of the server modules.
#include "console-commands.h"

#include <ovtext.h>

enum class BackupRequest
{
   STATUS,
   START,
   SHOW
};

// The command is not wired to nodes and the backup service, so it answers
// as for a node that no ID or name finds.
static void RunBackupRequest(BackupRequest, const wchar_t *, ServerConsole *console)
{
   console->write(L"ERROR: Node not found\n\n");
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
