// Runs a housekeeper script of the scripting language in the server's
// script environment.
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

// source is UTF-8; the script's entry point runs without arguments. message
// receives the compiler's or the machine's error text.
ServerScriptOutcome RunHousekeeperScript(const char *source, String *message);
