// The SQLite driver opens only existing files, so "init" makes the file. It
// holds the password hashes, and the journal files SQLite adds beside it take
// its mode: readable by its owner only.
#include "dbmgr.h"
#include <ovterminal.h>
#include <ovunicode.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

bool CreateMissingSQLiteFile()
{
   if (strcmp(DBGetDriverName(g_dbDriver), "SQLITE") != 0)
      return true;
   char *path = UTF8StringFromWideString(g_dbSettings.name);
   int fd = open(path, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
   int error = errno;
   MemFree(path);
   if (fd != -1)
      return close(fd) == 0;
   if (error == EEXIST)
      return true;
   WriteToTerminalEx(L"Cannot create database file \"%ls\" (%s)\n", g_dbSettings.name, strerror(error));
   return false;
}
