// OVSL_ExternalScriptEnv: the script environment of the console script
// host. Besides the language's own library it offers file access (IO) and
// the small native module OS, because a script run from a shell is trusted
// as much as the user who starts it. For the same reason an import that
// nothing else resolves is compiled from "<name>.ovsl" in the current
// directory.
//
// Not thread-safe, like every environment: built, then only read.
#pragma once

#include <ovsl-environment.h>

class OVSL_ExternalScriptEnv : public OVSL_Environment
{
public:
   OVSL_ExternalScriptEnv();

   // Instruction trace lines go to the terminal, dimmed.
   void trace(int level, const wchar_t *text) override;
   // Scripts can tell the host's version from "$ovscript".
   void configureVM(OVSL_VM *vm) override;
};

// The native module "OS" (Execute, GetCurrentDirectory, SetCurrentDirectory).
extern const OVSL_ExtModule g_osModule[];
extern const uint64_t g_osModuleCount;
