// The native module OS of the script host: run a command, read and change
// the current directory.
#include "script-env.h"
#include <ovprocexec.h>
#include <ovsl-errors.h>
#include <ovsl-value.h>
#include <ovsl-vm.h>
#include <climits>
#include <cstdio>
#include <unistd.h>

// Exit code reported when the command cannot be started, as shells do.
static const int32_t EXIT_CODE_NOT_STARTED = 127;

// The command line is split into program and arguments and never handed to
// a shell, so texts a script inserts cannot change what runs; a script that
// wants a shell names one ("/bin/sh -c ...").
static int OS_Execute(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   // The command writes straight to our standard output: ours goes first.
   fflush(stdout);
   ProcessExecutor executor(argv[0]->getValueAsCString(), false);
   int32_t exitCode = EXIT_CODE_NOT_STARTED;
   if (executor.execute())
   {
      executor.waitForCompletion(INFINITE);
      exitCode = executor.getExitCode();
   }
   *result = vm->createValue(exitCode);
   return OVSL_ERR_SUCCESS;
}

static int OS_GetCurrentDirectory(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   char path[PATH_MAX];
   *result = (getcwd(path, sizeof(path)) != nullptr) ? vm->createValue(static_cast<const char *>(path)) : vm->createValue();
   return OVSL_ERR_SUCCESS;
}

static int OS_SetCurrentDirectory(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   *result = vm->createValue(chdir(argv[0]->getValueAsMBString()) == 0);
   return OVSL_ERR_SUCCESS;
}

// ORDER: the functions keep the order in which the host documents them.
static const OVSL_ExtFunction s_osFunctions[] = {
   {"Execute", OS_Execute, 1, false},
   {"GetCurrentDirectory", OS_GetCurrentDirectory, 0, false},
   {"SetCurrentDirectory", OS_SetCurrentDirectory, 1, false},
};

const OVSL_ExtModule g_osModule[] = {
   {"OS", static_cast<int32_t>(sizeof(s_osFunctions) / sizeof(s_osFunctions[0])), s_osFunctions},
};

const uint64_t g_osModuleCount = sizeof(g_osModule) / sizeof(g_osModule[0]);
