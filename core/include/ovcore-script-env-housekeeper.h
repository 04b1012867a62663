// Runs a housekeeper script of the scripting language in the server's
// script environment. This build has no script engine, so every script is
// reported as not compiled, with that reason.
//
// Thread-safety: any thread; each call compiles and runs its own program.
#pragma once

#include <ovstring.h>

enum class ServerScriptOutcome
{
   COMPILE_FAILED,
   RUNTIME_ERROR,
   COMPLETED
};

// source is UTF-8. message receives the compiler's or the VM's error text.
ServerScriptOutcome RunHousekeeperScript(const char *source, String *message);
