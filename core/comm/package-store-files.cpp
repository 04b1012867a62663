// Package files in the store's folder. Names come from clients, so a name
// is accepted only as a bare file name that resolves inside the folder.
#include "ovcore-comm-packages.h"

#include <ovdirs.h>

#include <cwchar>
#include <filesystem>

String GetPackageFolder()
{
   wchar_t dataDirectory[MAX_PATH];
   GetOrvaneDirectory(ovDirData, dataDirectory);
   std::filesystem::path folder = std::filesystem::path(dataDirectory) / "packages";
   std::error_code error;
   if (std::filesystem::create_directories(folder, error))
      std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
   return String(folder.wstring().c_str());
}

static bool IsBareFileName(const wchar_t *name)
{
   return (name != nullptr) && (name[0] != 0) && (wcspbrk(name, L"/\\") == nullptr) && (wcsstr(name, L"..") == nullptr);
}

bool GetPackageFilePath(const wchar_t *fileName, String *path)
{
   if (!IsBareFileName(fileName))
      return false;
   std::error_code error;
   std::filesystem::path folder = std::filesystem::weakly_canonical(GetPackageFolder().cstr(), error);
   if (error)
      return false;
   std::filesystem::path file = std::filesystem::weakly_canonical(folder / fileName, error);
   if (error || (file.parent_path() != folder))
      return false;
   *path = file.wstring().c_str();
   return true;
}
