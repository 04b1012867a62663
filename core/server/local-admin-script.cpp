// Scripts run for the administration tool: a script of the server's library,
// or else a script file of that name in one of the folders the operator
// allowed in "DebugConsole.AllowedScriptLocations" (a name with a path
// separator never reaches a file). Only the script's own output reaches the
// tool; why a script did not run goes to the debug log and the result code.
#include "console-commands.h"
#include "local-admin.h"

#include <ovcore-script-env-server.h>
#include <ovcore-script-objects.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovsl-compiler.h>
#include <ovsl-library.h>
#include <ovsl-program.h>
#include <ovsl-vm.h>

#include <memory>
#include <mutex>
#include <vector>

// A script sees at most this many arguments, as on every other entry point.
static constexpr int MAX_SCRIPT_ARGUMENTS = 32;

// The machine prints to the session's console; null when the program does
// not load.
static std::unique_ptr<OVSL_VM> CreateScriptVM(const OVSL_Program *program, ServerConsole *console)
{
   std::unique_ptr<OVSL_VM> vm = CreateConsoleVM(console);
   if (vm->load(program))
      return vm;
   ovlog_debug_tag(LOCAL_ADMIN_DEBUG_TAG, 5, L"ExecuteServerScript: VM creation failed: %ls", vm->getErrorText());
   return nullptr;
}

static bool ReadAllowedScriptFile(const wchar_t *name, std::string *source)
{
   if (!IsPlainScriptName(name))
      return false;
   String fileName = ScriptFileName(name);
   for (const wchar_t *location : AllowedScriptLocations().split(L",", true))
   {
      if (IsAbsoluteLocation(location) && ReadScriptFile(location, fileName.cstr(), source))
         return true;
   }
   return false;
}

// The machine with the program loaded, and the program when it was compiled
// here (the machine needs it while it runs); the result code when there is
// no machine to run.
struct LoadedScript
{
   std::unique_ptr<OVSL_Program> compiled;
   std::unique_ptr<OVSL_VM> vm;
   uint32_t rcc = RCC_SUCCESS;
};

static LoadedScript LoadScript(const wchar_t *name, ServerConsole *console)
{
   LoadedScript script;
   {
      // Held until the machine has copied the program, so an update of the
      // library cannot free it under the loader.
      OVSL_Library *library = GetServerScriptLibrary();
      std::lock_guard<OVSL_Library> guard(*library);
      const OVSL_Program *program = library->findOvslProgram(name);
      if (program != nullptr)
      {
         script.vm = CreateScriptVM(program, console);
         script.rcc = (script.vm != nullptr) ? RCC_SUCCESS : RCC_SCRIPT_COMPILATION_ERROR;
         return script;
      }
   }

   std::string source;
   if (!ReadAllowedScriptFile(name, &source))
   {
      ovlog_debug_tag(LOCAL_ADMIN_DEBUG_TAG, 5, L"ExecuteServerScript: Script \"%ls\" not found", name);
      script.rcc = RCC_INVALID_SCRIPT_NAME;
      return script;
   }
   OVSL_ServerEnv env;
   OVSL_CompilationDiagnostic diag;
   script.compiled.reset(OVSLCompile(source.c_str(), &env, &diag));
   if (script.compiled == nullptr)
   {
      ovlog_debug_tag(LOCAL_ADMIN_DEBUG_TAG, 5, L"ExecuteServerScript: Script compilation error: %ls", diag.errorText.cstr());
      script.rcc = RCC_SCRIPT_COMPILATION_ERROR;
      return script;
   }
   script.vm = CreateScriptVM(script.compiled.get(), console);
   script.rcc = (script.vm != nullptr) ? RCC_SUCCESS : RCC_SCRIPT_COMPILATION_ERROR;
   return script;
}

uint32_t ExecuteServerScript(const wchar_t *name, const StringList &arguments, ServerConsole *console, int32_t *executionResult)
{
   *executionResult = 0;
   LoadedScript script = LoadScript(name, console);
   if (script.rcc != RCC_SUCCESS)
      return script.rcc;

   std::vector<OVSL_Value *> argv;
   for (int i = 0; i < arguments.size() && i < MAX_SCRIPT_ARGUMENTS; i++)
      argv.push_back(script.vm->createValue(arguments.get(i)));
   if (!script.vm->run(static_cast<int>(argv.size()), argv.data()))
   {
      ovlog_debug_tag(LOCAL_ADMIN_DEBUG_TAG, 5, L"ExecuteServerScript: Script finished with error: %ls", script.vm->getErrorText());
      return RCC_SCRIPT_EXECUTION_ERROR;
   }
   ovlog_debug_tag(LOCAL_ADMIN_DEBUG_TAG, 5, L"ExecuteServerScript: Script finished with return value %ls",
                   script.vm->getResult()->getValueAsCString());
   *executionResult = ScriptReturnValue(script.vm->getResult());
   return RCC_SUCCESS;
}
