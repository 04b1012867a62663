// Loading the network device drivers (the .ndd libraries of the library folder) into the driver
// table, leaving out blacklisted drivers and those the table has no room for.
#include "library-folder.h"
#include "ndd-table.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-ndd.h"

#include <ovdl.h>
#include <ovlog.h>
#include <ovstrlist.h>

#define DEBUG_TAG L"ndd"

NetworkDeviceDriver *g_deviceDrivers[MAX_DEVICE_DRIVERS];
int g_deviceDriverCount = 0;
NetworkDeviceDriver g_genericDriver;

namespace
{
// Drivers of an earlier load go first, so loading again starts from an empty table.
void ClearDriverTable()
{
   for (int i = 0; i < g_deviceDriverCount; i++)
      delete g_deviceDrivers[i];
   g_deviceDriverCount = 0;
}

StringList ReadBlacklist()
{
   wchar_t blacklist[2000];
   ConfigReadStr(L"NetworkDeviceDrivers.BlackList", blacklist, countof(blacklist), L"");
   return String(blacklist).split(L",", true);
}

bool TakeDriver(NetworkDeviceDriver *driver, const StringList &blacklist)
{
   if (blacklist.containsIgnoreCase(driver->getName()))
   {
      ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Network device driver %ls blacklisted", driver->getName());
      delete driver;
      return false;
   }
   // Checked per driver: one library may bring more drivers than the table has room left for.
   if (g_deviceDriverCount == MAX_DEVICE_DRIVERS)
   {
      ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"Network device driver %ls not loaded: driver table is full", driver->getName());
      delete driver;
      return false;
   }
   g_deviceDrivers[g_deviceDriverCount++] = driver;
   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Network device driver %ls loaded successfully", driver->getName());
   return true;
}

// One library: refused with one error line, or its drivers join the table.
// A library none of whose drivers was taken leaves the process again.
void LoadDriverLibrary(const String &path, const StringList &blacklist)
{
   HMODULE handle = OpenPluginLibrary(path, DEBUG_TAG);
   if (handle == nullptr)
      return;

   auto apiVersion = static_cast<const int32_t *>(DLGetSymbolAddr(handle, "nddAPIVersion"));
   auto createInstances = reinterpret_cast<NetworkDeviceDriverFactory>(DLGetSymbolAddr(handle, "nddCreateInstances"));
   if (apiVersion == nullptr || createInstances == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Unable to find entry point in network device driver \"%ls\"", path.cstr());
      DLClose(handle);
      return;
   }
   if (*apiVersion != NDD_API_VERSION)
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG,
                      L"Network device driver \"%ls\" cannot be loaded because of API version mismatch (driver: %d; server: %d)",
                      path.cstr(), *apiVersion, NDD_API_VERSION);
      DLClose(handle);
      return;
   }

   ObjectArray<NetworkDeviceDriver> *drivers = createInstances();
   if (drivers == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Initialization of network device driver \"%ls\" failed", path.cstr());
      DLClose(handle);
      return;
   }
   int taken = 0;
   for (NetworkDeviceDriver *driver : *drivers)
   {
      if (TakeDriver(driver, blacklist))
         taken++;
   }
   // The drivers are the table's now, whatever the library said about the array.
   drivers->setOwner(Ownership::False);
   delete drivers;

   if (taken == 0)
   {
      ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"No drivers accepted from module \"%ls\"", path.cstr());
      DLClose(handle);
   }
}
} // namespace

void LoadNetworkDeviceDrivers()
{
   ClearDriverTable();
   String folder = GetServerLibraryFolder() + L"/ndd";
   StringList blacklist = ReadBlacklist();
   ovlog_debug_tag(DEBUG_TAG, 1, L"Loading network device drivers from %ls", folder.cstr());

   for (const String &path : ListPluginLibraries(folder, ".ndd"))
   {
      LoadDriverLibrary(path, blacklist);
      if (g_deviceDriverCount == MAX_DEVICE_DRIVERS)
         break;
   }
   ovlog_debug_tag(DEBUG_TAG, 1, L"%d network device drivers loaded", g_deviceDriverCount);
}
