// Script files the server runs from its own folders (housekeeper and start-up
// scripts) with its database rights and no security context. Only a file
// that nobody but the server's user or root can have written is run, and it
// is read through the descriptor that was checked, so the file cannot be
// swapped between the check and the run.
//
// Thread-safety: any thread.
#pragma once

#include <string>

enum class ScriptFileCheck
{
   TRUSTED,
   CANNOT_OPEN,
   SYMBOLIC_LINK,
   NOT_REGULAR_FILE,
   FOREIGN_OWNER,
   WRITABLE_BY_OTHERS
};

// Opens the named entry of the folder without following a symbolic link;
// *fd is the open descriptor (the caller closes it) only for TRUSTED.
ScriptFileCheck OpenTrustedScriptFile(int folderFd, const char *name, int *fd);
// Why a file was refused, as the end of a log line.
const wchar_t *ScriptFileCheckReason(ScriptFileCheck check);
// The whole rest of the file; false on a read error.
bool ReadScriptFile(int fd, std::string *content);
