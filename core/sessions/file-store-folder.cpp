// Where the server file store lies, and the client names inside it.
#include "file-store-folder.h"

#include "ovcore-comm-data-folders.h"

#include <ovfilename.h>
#include <ovunicode.h>

#include <fcntl.h>

#include <cstdlib>

String FileStoreFolder(bool mibFolder)
{
   return GetPrivateDataFolder(mibFolder ? L"mibs" : L"files");
}

int OpenFileStoreFolder(bool mibFolder)
{
   char *path = UTF8StringFromWideString(FileStoreFolder(mibFolder).cstr());
   int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
   free(path);
   return fd;
}

std::string FileStoreEntryName(const wchar_t *clientName)
{
   String clean = GetCleanFileName(clientName);
   char *utf8 = UTF8StringFromWideString(clean.cstr());
   std::string name(utf8);
   free(utf8);
   return name;
}
