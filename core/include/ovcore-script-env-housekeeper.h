// Runs a script text from the server's own folders (housekeeper and start-up
// scripts) in the server's script environment, without object, globals or
// security context.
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

// source is UTF-8; the script's entry point runs without arguments, with the
// SQL query functions only when enableSqlQuery is set. message receives the
// compiler's or the machine's error text.
ServerScriptOutcome RunServerScriptText(const char *source, bool enableSqlQuery, String *message);
