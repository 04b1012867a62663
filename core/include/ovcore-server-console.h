// The console command interpreter: one command line in, plain text out
// through the console. The local terminal, the local administration channel
// and remote client consoles all feed it.
//
// Thread-safety: keeps no state between commands; several consoles may run
// commands at the same time.
#pragma once

class ServerConsole;

#define CONSOLE_CONTINUE 0
#define CONSOLE_CLOSE_SESSION 1
#define CONSOLE_SHUTDOWN 2

// The word, in upper case, must be a prefix of the keyword at least
// minLength characters long.
bool IsCommand(const wchar_t *keyword, const wchar_t *word, int minLength);
// CONSOLE_CONTINUE, CONSOLE_CLOSE_SESSION (EXIT on a remote console) or
// CONSOLE_SHUTDOWN (DOWN); never starts the shutdown itself.
int ProcessConsoleCommand(const wchar_t *command, ServerConsole *console);
