// The server's private folders under its data directory, created for the owner alone.
#include "ovcore-comm-data-folders.h"

#include <ovdirs.h>

#include <filesystem>
#include <system_error>

String GetPrivateDataFolder(const wchar_t *name)
{
   wchar_t dataDirectory[MAX_PATH];
   GetOrvaneDirectory(ovDirData, dataDirectory);
   std::filesystem::path folder = std::filesystem::path(dataDirectory) / name;
   std::error_code error;
   if (std::filesystem::create_directories(folder, error))
      std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
   return String(folder.wstring().c_str());
}
