// EXEC and AT: running scripts from the console, now or by the scheduler.
// AT adds a task for the handler that runs library scripts.
//
// EXEC takes scripts only from the places the operator listed in
// "DebugConsole.AllowedScriptLocations"; a script name can never reach
// outside them because names with path separators are refused, by EXEC and
// AT alike. The local administration channel runs its scripts through the
// same gate.
#include "console-commands.h"
#include "../kernel/scheduler-internal.h"

#include <ovcmdline.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-script-env-server.h>
#include <ovcore-script-objects.h>
#include <ovrcc.h>
#include <ovsl-compiler.h>
#include <ovsl-library.h>
#include <ovsl-program.h>
#include <ovsl-vm.h>
#include <ovtext.h>
#include <ovunicode.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <string>
#include <vector>

static constexpr size_t SCRIPT_LOCATIONS_SIZE = 4096;
#define LIBRARY_LOCATION L"@library"
#define SCRIPT_TASK_HANDLER L"Execute.Script"

std::unique_ptr<OVSL_VM> CreateConsoleVM(ServerConsole *console)
{
   auto env = new OVSL_ServerEnv();
   env->setConsole(console);
   return std::make_unique<OVSL_VM>(env);
}

// Null when the program cannot be loaded, which is reported on the console.
static std::unique_ptr<OVSL_VM> LoadIntoConsoleVM(const OVSL_Program *program, ServerConsole *console)
{
   std::unique_ptr<OVSL_VM> vm = CreateConsoleVM(console);
   if (vm->load(program))
      return vm;
   console->printf(L"ERROR: VM creation failed: %ls\n\n", vm->getErrorText());
   return nullptr;
}

int32_t ScriptReturnValue(const OVSL_Value *result)
{
   if (result == nullptr)
      return 0;
   if (result->isBoolean())
      return result->isTrue() ? 1 : 0;
   if (result->isNumeric())
      return result->getValueAsInt32();
   return 0;
}

// Every argument reaches the script as a string.
static ConsoleScriptStatus RunConsoleVM(OVSL_VM *vm, const StringList &arguments, ServerConsole *console, int32_t *returnValue)
{
   std::vector<OVSL_Value *> argv;
   argv.reserve(arguments.size());
   for (const wchar_t *argument : arguments)
      argv.push_back(vm->createValue(argument));
   if (!vm->run(static_cast<int>(argv.size()), argv.data()))
   {
      console->printf(L"ERROR: Script finished with error: %ls\n\n", vm->getErrorText());
      return ConsoleScriptStatus::EXECUTION_ERROR;
   }
   console->printf(L"INFO: Script finished with return value %ls\n\n", vm->getResult()->getValueAsCString());
   *returnValue = ScriptReturnValue(vm->getResult());
   return ConsoleScriptStatus::RAN;
}

// Each gives NOT_FOUND when the script is not there, which lets the search go
// on; anything else (also a failure to compile or to run) ends it.
static ConsoleScriptStatus RunScriptFromLibrary(const wchar_t *name, const StringList &arguments, ServerConsole *console, int32_t *returnValue)
{
   OVSL_Library *library = GetServerScriptLibrary();
   // Held until the machine has copied the program, so an update of the
   // library cannot free it under the loader.
   library->lock();
   const OVSL_Program *program = library->findOvslProgram(name);
   std::unique_ptr<OVSL_VM> vm = (program != nullptr) ? LoadIntoConsoleVM(program, console) : nullptr;
   library->unlock();
   if (program == nullptr)
      return ConsoleScriptStatus::NOT_FOUND;
   if (vm == nullptr)
      return ConsoleScriptStatus::COMPILATION_ERROR;
   return RunConsoleVM(vm.get(), arguments, console, returnValue);
}

// The file is opened without waiting, so a pipe placed there cannot hold
// the console.
bool ReadScriptFile(const wchar_t *folder, const wchar_t *fileName, std::string *source)
{
   StringBuffer path(folder);
   wchar_t last = folder[wcslen(folder) - 1];
   if (last != L'/' && last != L'\\')
      path.append(L"/");
   path.append(fileName);
   char *narrowPath = UTF8StringFromWideString(path.cstr());
   int fd = open(narrowPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
   MemFree(narrowPath);
   if (fd == -1)
      return false;
   struct stat st;
   bool success = (fstat(fd, &st) == 0) && S_ISREG(st.st_mode);
   char buffer[8192];
   ssize_t bytes = 0;
   while (success && (bytes = read(fd, buffer, sizeof(buffer))) > 0)
      source->append(buffer, static_cast<size_t>(bytes));
   close(fd);
   return success && bytes == 0;
}

static ConsoleScriptStatus RunScriptFromFolder(const wchar_t *folder, const wchar_t *fileName, const StringList &arguments,
                                               ServerConsole *console, int32_t *returnValue)
{
   std::string source;
   if (!ReadScriptFile(folder, fileName, &source))
      return ConsoleScriptStatus::NOT_FOUND;
   OVSL_ServerEnv env;
   OVSL_CompilationDiagnostic diag;
   std::unique_ptr<OVSL_Program> program(OVSLCompile(source.c_str(), &env, &diag));
   if (program == nullptr)
   {
      console->printf(L"ERROR: Script compilation error: %ls\n\n", diag.errorText.cstr());
      return ConsoleScriptStatus::COMPILATION_ERROR;
   }
   std::unique_ptr<OVSL_VM> vm = LoadIntoConsoleVM(program.get(), console);
   if (vm == nullptr)
      return ConsoleScriptStatus::COMPILATION_ERROR;
   return RunConsoleVM(vm.get(), arguments, console, returnValue);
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

bool IsAbsoluteLocation(const wchar_t *location)
{
   return location[0] == L'/' || location[0] == L'\\' || (iswalpha(location[0]) && location[1] == L':');
}

static ConsoleScriptStatus FindAndRunScript(const StringList &locations, const wchar_t *name, const wchar_t *fileName,
                                            const StringList &arguments, ServerConsole *console, int32_t *returnValue)
{
   for (const wchar_t *location : locations)
   {
      if (location[0] == 0)
         continue;
      ConsoleScriptStatus status = ConsoleScriptStatus::NOT_FOUND;
      if (!wcscmp(location, LIBRARY_LOCATION))
         status = RunScriptFromLibrary(name, arguments, console, returnValue);
      else if (IsAbsoluteLocation(location))
         status = RunScriptFromFolder(location, fileName, arguments, console, returnValue);
      else
         console->printf(L"WARNING: Ignoring non-absolute location \"%ls\"\n", location);
      if (status != ConsoleScriptStatus::NOT_FOUND)
         return status;
   }
   return ConsoleScriptStatus::NOT_FOUND;
}

String ScriptFileName(const wchar_t *name)
{
   return (wcschr(name, L'.') == nullptr) ? String(name) + L".ovsl" : String(name);
}

bool IsPlainScriptName(const wchar_t *name)
{
   return name[0] != 0 && wcspbrk(name, L"/\\") == nullptr;
}

String AllowedScriptLocations()
{
   wchar_t locations[SCRIPT_LOCATIONS_SIZE];
   ConfigReadStr(L"DebugConsole.AllowedScriptLocations", locations, SCRIPT_LOCATIONS_SIZE, L"");
   TrimW(locations);
   return String(locations);
}

// The one gate for names that EXEC runs now and AT hands to the scheduler.
static bool CheckScriptName(const wchar_t *name, ServerConsole *console)
{
   if (IsPlainScriptName(name))
      return true;
   console->write((name[0] == 0) ? L"ERROR: Missing script name\n\n" : L"ERROR: Script name must not contain path separators\n\n");
   return false;
}

ConsoleScriptStatus ExecuteConsoleScript(const wchar_t *name, const StringList &arguments, ServerConsole *console, int32_t *returnValue)
{
   *returnValue = 0;
   if (!CheckScriptName(name, console))
      return ConsoleScriptStatus::INVALID_NAME;
   String fileName = ScriptFileName(name);

   String locations = AllowedScriptLocations();
   if (locations.isEmpty())
   {
      console->write(L"ERROR: \"exec\" is disabled (DebugConsole.AllowedScriptLocations is empty)\n\n");
      return ConsoleScriptStatus::DISABLED;
   }

   ConsoleScriptStatus status =
       FindAndRunScript(locations.split(L",", true), name, fileName.cstr(), arguments, console, returnValue);
   if (status == ConsoleScriptStatus::NOT_FOUND)
      console->printf(L"ERROR: Script \"%ls\" not found\n\n", name);
   return status;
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
   wchar_t name[CONSOLE_WORD_SIZE];
   ExtractWordW(taskData.cstr(), name);
   if (!CheckScriptName(name, console))
      return CONSOLE_CONTINUE;
   ScheduleScript(static_cast<uint32_t>(delay), oneTime ? nullptr : when, taskData.cstr(), console);
   return CONSOLE_CONTINUE;
}
