// The size of a file named by a wide path, converted to UTF-8 as every path of the base library is.
#include "ovfilesize.h"

#include "ovstring.h"

#include <sys/stat.h>

int64_t FileSizeW(const wchar_t *path)
{
   char *utf8Path = String(path).getUTF8String();
   struct stat st;
   int64_t size = (stat(utf8Path, &st) == 0) ? static_cast<int64_t>(st.st_size) : -1;
   MemFree(utf8Path);
   return size;
}
