// The check that a script file in one of the server's folders is the
// server's own before it runs with the server's rights.
#include "ovcore-script-objects-trusted-file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
ScriptFileCheck CheckOpenFile(int fd)
{
   struct stat st;
   if (fstat(fd, &st) != 0)
      return ScriptFileCheck::CANNOT_OPEN;
   if (!S_ISREG(st.st_mode))
      return ScriptFileCheck::NOT_REGULAR_FILE;
   // Root owns what the package installed.
   if ((st.st_uid != geteuid()) && (st.st_uid != 0))
      return ScriptFileCheck::FOREIGN_OWNER;
   if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
      return ScriptFileCheck::WRITABLE_BY_OTHERS;
   return ScriptFileCheck::TRUSTED;
}
} // namespace

ScriptFileCheck OpenTrustedScriptFile(int folderFd, const char *name, int *fd)
{
   // O_NONBLOCK keeps a FIFO planted in the folder from stalling the open.
   int descriptor = openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
   if (descriptor == -1)
      return (errno == ELOOP) ? ScriptFileCheck::SYMBOLIC_LINK : ScriptFileCheck::CANNOT_OPEN;
   ScriptFileCheck check = CheckOpenFile(descriptor);
   if (check == ScriptFileCheck::TRUSTED)
      *fd = descriptor;
   else
      close(descriptor);
   return check;
}

const wchar_t *ScriptFileCheckReason(ScriptFileCheck check)
{
   switch (check)
   {
   case ScriptFileCheck::TRUSTED:
      return L"trusted";
   case ScriptFileCheck::CANNOT_OPEN:
      return L"it cannot be opened";
   case ScriptFileCheck::SYMBOLIC_LINK:
      return L"it is a symbolic link";
   case ScriptFileCheck::NOT_REGULAR_FILE:
      return L"it is not a regular file";
   case ScriptFileCheck::FOREIGN_OWNER:
      return L"it is owned by neither the server's user nor root";
   case ScriptFileCheck::WRITABLE_BY_OTHERS:
      return L"its group or other users may write it";
   }
   return L"";
}

bool ReadScriptFile(int fd, std::string *content)
{
   char buffer[8192];
   ssize_t bytes;
   while ((bytes = read(fd, buffer, sizeof(buffer))) > 0)
      content->append(buffer, static_cast<size_t>(bytes));
   return bytes == 0;
}
