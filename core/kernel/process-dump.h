// Inside of the process dump: the child's argument vector and the dump with
// a chosen executable, so that both can be checked without dumping the
// server itself.
//
// Thread-safety: any thread; each dump waits for its own child.
#pragma once

#include <ovstrlist.h>

#include <sys/types.h>

class ServerConsole;

// executable --dump-dir <dumpDirectory> --dump <pid>
StringList BuildProcessDumpArguments(const wchar_t *executable, const wchar_t *dumpDirectory, pid_t pid);
void DumpProcessWith(ServerConsole *console, const wchar_t *executable);
