// Package files in the store's folder. Names come from clients, so a name
// is accepted only as a bare file name that resolves inside the folder.
#include "ovcore-comm-packages.h"

#include "ovcore-comm-data-folders.h"

#include <cwchar>
#include <filesystem>

String GetPackageFolder()
{
   return GetPrivateDataFolder(L"packages");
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
