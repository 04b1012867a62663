// V5MIGRATE: control of the background migration of data collected in the
// old storage layout.
#include "console-commands.h"

#include <ovtext.h>

enum class MigrationRequest
{
   STATUS,
   PAUSE,
   RESUME,
   INVALID // the word names no request
};

// The migration is not part of this build, so it is never active.
static void ControlDataMigration(MigrationRequest, ServerConsole *console)
{
   console->write(L"V5 data migration is not active\n");
}

int ConsoleDataMigration(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t word[CONSOLE_WORD_SIZE];
   ExtractWordW(arguments, word);
   MigrationRequest request = MigrationRequest::INVALID;
   if (IsCommand(L"STATUS", word, 1))
      request = MigrationRequest::STATUS;
   else if (IsCommand(L"PAUSE", word, 1))
      request = MigrationRequest::PAUSE;
   else if (IsCommand(L"RESUME", word, 1))
      request = MigrationRequest::RESUME;
   ControlDataMigration(request, console);
   return CONSOLE_CONTINUE;
}
