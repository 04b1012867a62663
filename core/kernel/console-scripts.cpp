// EXEC and AT: running scripts from the console, now or by the scheduler.
// AT adds a task for the handler that runs library scripts.
//
// EXEC takes scripts only from the places the operator listed in
// "DebugConsole.AllowedScriptLocations"; a script name can never reach
// outside them because names with path separators are refused. The local
// administration channel runs its scripts through the same gate.
#include "console-commands.h"
#include "scheduler-internal.h"

#include <ovcmdline.h>
#include <ovcore-configvars.h>
#include <ovrcc.h>
#include <ovtext.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>

static constexpr size_t SCRIPT_LOCATIONS_SIZE = 4096;
#define LIBRARY_LOCATION L"@library"
#define SCRIPT_TASK_HANDLER L"Execute.Script"

// Each returns true when the script was found there, which ends the search
// (also when it then failed to compile). The script library and the script
// compiler are not part of this build, so nothing is found.
static bool RunScriptFromLibrary(const wchar_t *, const StringList &, ServerConsole *, int32_t *)
{
   return false;
}

static bool RunScriptFromFolder(const wchar_t *, const wchar_t *, const StringList &, ServerConsole *, int32_t *)
{
   return false;
}

// One-time tasks (schedule null) or recurring ones, run as the system user.
static void ScheduleScript(uint32_t delaySeconds, const wchar_t *schedule, const wchar_t *taskData, ServerConsole *console)
{
   uint32_t rcc = (schedule == nullptr) ? AddOneTimeScheduledTask(SCRIPT_TASK_HANDLER, SchedulerNow() + delaySeconds, taskData, nullptr, 0,
                                                                  0, SYSTEM_ACCESS_FULL, nullptr, nullptr, false)
                                        : AddRecurrentScheduledTask(SCRIPT_TASK_HANDLER, schedule, taskData, nullptr, 0, 0,
                                                                    SYSTEM_ACCESS_FULL, nullptr, nullptr, false);
   if (rcc != RCC_SUCCESS)
      console->printf(L"ERROR: Cannot schedule script execution (error %u)\n\n", rcc);
}

static bool IsAbsoluteLocation(const wchar_t *location)
{
   return location[0] == L'/' || location[0] == L'\\' || (iswalpha(location[0]) && location[1] == L':');
}

static bool FindAndRunScript(const StringList &locations, const wchar_t *name, const wchar_t *fileName, const StringList &arguments,
                             ServerConsole *console, int32_t *returnValue)
{
   for (const wchar_t *location : locations)
   {
      if (location[0] == 0)
         continue;
      if (!wcscmp(location, LIBRARY_LOCATION))
      {
         if (RunScriptFromLibrary(name, arguments, console, returnValue))
            return true;
      }
      else if (IsAbsoluteLocation(location))
      {
         if (RunScriptFromFolder(location, fileName, arguments, console, returnValue))
            return true;
      }
      else
      {
         console->printf(L"WARNING: Ignoring non-absolute location \"%ls\"\n", location);
      }
   }
   return false;
}

ConsoleScriptStatus ExecuteConsoleScript(const wchar_t *name, const StringList &arguments, ServerConsole *console, int32_t *returnValue)
{
   *returnValue = 0;
   if (name[0] == 0)
   {
      console->write(L"ERROR: Missing script name\n\n");
      return ConsoleScriptStatus::INVALID_NAME;
   }
   if (wcspbrk(name, L"/\\") != nullptr)
   {
      console->write(L"ERROR: Script name must not contain path separators\n\n");
      return ConsoleScriptStatus::INVALID_NAME;
   }
   wchar_t fileName[CONSOLE_WORD_SIZE + 8];
   if (wcschr(name, L'.') == nullptr)
      swprintf(fileName, countof(fileName), L"%ls.ovsl", name);
   else
      wcslcpy(fileName, name, countof(fileName));

   wchar_t locations[SCRIPT_LOCATIONS_SIZE];
   ConfigReadStr(L"DebugConsole.AllowedScriptLocations", locations, SCRIPT_LOCATIONS_SIZE, L"");
   TrimW(locations);
   if (locations[0] == 0)
   {
      console->write(L"ERROR: \"exec\" is disabled (DebugConsole.AllowedScriptLocations is empty)\n\n");
      return ConsoleScriptStatus::DISABLED;
   }

   if (!FindAndRunScript(String(locations).split(L",", true), name, fileName, arguments, console, returnValue))
   {
      console->printf(L"ERROR: Script \"%ls\" not found\n\n", name);
      return ConsoleScriptStatus::NOT_FOUND;
   }
   return ConsoleScriptStatus::RAN;
}

int ConsoleExec(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t name[CONSOLE_WORD_SIZE];
   const wchar_t *parameters = ExtractWordW(arguments, name);
   int32_t returnValue;
   ExecuteConsoleScript(name, ParseCommandLine(parameters), console, &returnValue);
   return CONSOLE_CONTINUE;
}

// A schedule has five blank-separated fields, so it is written in double
// quotes; a single word is taken as it stands.
static const wchar_t *ExtractScheduleWord(const wchar_t *arguments, wchar_t *word)
{
   while (iswspace(*arguments))
      arguments++;
   if (*arguments != L'"')
      return ExtractWordW(arguments, word, CONSOLE_WORD_SIZE);
   const wchar_t *end = wcschr(arguments + 1, L'"');
   if (end == nullptr)
   {
      word[0] = 0;
      return arguments;
   }
   size_t length = std::min(static_cast<size_t>(end - arguments - 1), static_cast<size_t>(CONSOLE_WORD_SIZE - 1));
   wmemcpy(word, arguments + 1, length);
   word[length] = 0;
   return end + 1;
}

int ConsoleAt(const wchar_t *arguments, ServerConsole *console)
{
   wchar_t when[CONSOLE_WORD_SIZE];
   const wchar_t *rest = ExtractScheduleWord(arguments, when);
   String taskData = String(rest).trimmed();

   int64_t delay = 0;
   bool oneTime = (when[0] == L'+');
   if (when[0] == 0 || taskData.isEmpty() || (oneTime && !ParseConsoleInteger(&when[1], 10, 0, UINT32_MAX, &delay)))
   {
      console->write(L"Usage: AT +<seconds>|<schedule> <script> [<params>]\n");
      return CONSOLE_CONTINUE;
   }
   if (!oneTime && !IsValidSchedule(when))
   {
      console->printf(L"ERROR: Invalid schedule \"%ls\"\n\n", when);
      return CONSOLE_CONTINUE;
   }
   ScheduleScript(static_cast<uint32_t>(delay), oneTime ? nullptr : when, taskData.cstr(), console);
   return CONSOLE_CONTINUE;
}
