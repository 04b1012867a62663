// Inside of the process dump: the dump with a chosen executable, so that the
// child's arguments can be checked without dumping the server itself.
//
// Thread-safety: any thread; each dump waits for its own child.
#pragma once

class ServerConsole;

// Runs "executable --dump-dir <DumpDirectory> --dump <own process id>".
void DumpProcessWith(ServerConsole *console, const wchar_t *executable);
