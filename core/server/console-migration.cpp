// V5MIGRATE: control of the background migration of data collected in the
// old storage layout.
#include "console-commands.h"

#include <ovcore-datacoll-housekeeping.h>
#include <ovcore-datacoll-migration.h>
#include <ovtext.h>

// Lets the operator inspect, pause and resume the background data migration. ConsoleDataMigration
// reduces the typed word to a MigrationRequest, and ControlDataMigration carries it out if a
// migration is active. A pause can come from the operator or from the housekeeper, and the status
// and resume texts keep the two apart.
enum class MigrationRequest
{
   STATUS,
   PAUSE,
   RESUME,
   INVALID // the word names no request
};

static void PrintMigrationStatus(ServerConsole *console)
{
   // The operator's pause is tested first, so it is the one named when both apply.
   const wchar_t *state = IsV5DataMigrationPausedByOperator() ? L"paused by operator"
                          : IsV5DataMigrationPauseRequested() ? L"paused by housekeeper"
                                                              : L"running";
   V5DataMigrationStatus status = GetV5DataMigrationStatus();
   console->printf(L"State ..............: %ls\n", state);
   console->printf(L"Workers ............: %d (%d busy)\n", status.workers, status.busyWorkers);
   console->printf(L"Remaining objects ..: %d\n", status.remainingObjects);
   console->printf(L"Completed objects ..: %d\n", status.completedObjects);
}

static void ResumeMigration(ServerConsole *console)
{
   // False means there was no operator pause to release. The housekeeper's request is checked only
   // after the release, because it can keep the migration paused on its own.
   if (!ResumeV5DataMigration())
      console->write(L"V5 data migration is not paused by operator\n");
   else if (IsV5DataMigrationPauseRequested())
      console->write(L"Operator pause released; V5 data migration stays paused until housekeeper run completes\n");
   else
      console->write(L"V5 data migration resumed\n");
}

static void ControlDataMigration(MigrationRequest request, ServerConsole *console)
{
   // Comes before the request is examined, so without an active migration even an invalid word is
   // answered with this message.
   if (!IsV5DataMigrationActive())
   {
      console->write(L"V5 data migration is not active\n");
      return;
   }
   switch (request)
   {
      case MigrationRequest::STATUS:
         PrintMigrationStatus(console);
         break;
      case MigrationRequest::PAUSE:
         // The call reports whether this request caused the pause; false means that the operator
         // had paused the migration before.
         console->write(PauseV5DataMigration() ? L"V5 data migration paused; running workers will stop at the next chunk boundary\n"
                                               : L"V5 data migration is already paused by operator\n");
         break;
      case MigrationRequest::RESUME:
         ResumeMigration(console);
         break;
      case MigrationRequest::INVALID:
         console->write(L"Invalid subcommand\n");
         break;
   }
}

int ConsoleDataMigration(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t word[CONSOLE_WORD_SIZE];
   ExtractWordW(arguments, word);
   MigrationRequest request = MigrationRequest::INVALID;
   // The three words start with different letters, so one letter is enough. An empty word is too
   // short for any of them and stays INVALID.
   if (IsCommand(L"STATUS", word, 1))
      request = MigrationRequest::STATUS;
   else if (IsCommand(L"PAUSE", word, 1))
      request = MigrationRequest::PAUSE;
   else if (IsCommand(L"RESUME", word, 1))
      request = MigrationRequest::RESUME;
   ControlDataMigration(request, console);
   return CONSOLE_CONTINUE;
}
