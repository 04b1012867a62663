// The folder of data exports: <data folder>/export, readable by the
// server's user only. Exports live in memory, so whatever a run before
// left there under the exports' own "export-" names is removed at start;
// anything else an operator put there stays.
#include "ovcore-dc-services-export.h"
#include "ovcore-dc-services.h"
#include "ovcore-kernel-config.h"

#include <ovdirs.h>
#include <ovlog.h>

#include <filesystem>
#include <string>

#define DATAEXPORT_DEBUG_TAG L"dataexport"

// Start-up sets the data folder before any export; before that the base
// library's data folder stands in, never the root of the file system.
String GetDataExportDirectory()
{
   if (g_orvanedDataDir[0] != 0)
      return String(g_orvanedDataDir) + L"/export";
   wchar_t folder[MAX_PATH];
   GetOrvaneDirectory(ovDirData, folder, MAX_PATH);
   return String(folder) + L"/export";
}

void InitDataExport()
{
   std::filesystem::path folder(GetDataExportDirectory().cstr());
   std::error_code error;
   std::filesystem::create_directories(folder, error);
   if (error || !std::filesystem::is_directory(folder, error))
   {
      ovlog_write_tag(OVLOG_WARNING, DATAEXPORT_DEBUG_TAG, L"Cannot create DCI data export directory %ls", folder.wstring().c_str());
      return;
   }
   std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
   int removed = 0;
   for (const auto &entry : std::filesystem::directory_iterator(folder, error))
   {
      std::wstring name = entry.path().filename().wstring();
      std::error_code removeError;
      if ((name.compare(0, 7, L"export-") == 0) && std::filesystem::remove(entry.path(), removeError))
         removed++;
   }
   if (removed > 0)
      ovlog_debug_tag(DATAEXPORT_DEBUG_TAG, 3, L"%d stale DCI data export file(s) removed", removed);
}
