// The registry of performance-data storage drivers: loaded from driver files
// or registered by modules at start-up, handed every stored value while the
// server runs, shut down at its end.
#include "ovcore-dc-services-storage-driver.h"
#include "ovcore-dc-services-storage-metrics.h"
#include "ovcore-dc-services.h"
#include "ovcore-kernel-config.h"

#include <ovconfig.h>
#include <ovdl.h>
#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovstring.h>
#include <ovtext.h>
#include <ovversion.h>

#include <cwchar>

#define DEBUG_TAG L"pdsdrv"
#define MAX_DRIVERS 8

// Written only while the server starts, before data collection runs, so the
// readers on the new-value path need no lock.
static PerfDataStorageDriver *s_drivers[MAX_DRIVERS];
static int s_driverCount = 0;

PerfDataStorageDriver::~PerfDataStorageDriver() = default;

const wchar_t *PerfDataStorageDriver::getName()
{
   return L"GENERIC";
}

const wchar_t *PerfDataStorageDriver::getVersion()
{
   return ORVANE_VERSION_STRING;
}

bool PerfDataStorageDriver::init(Config *)
{
   return true;
}

void PerfDataStorageDriver::shutdown() {}

bool PerfDataStorageDriver::saveDCItemValue(DCItem *, Timestamp, Timestamp, const wchar_t *)
{
   return false;
}

bool PerfDataStorageDriver::saveDCTableValue(DCTable *, Timestamp, Table *)
{
   return false;
}

int PerfDataStorageDriver::getInternalMetric(const wchar_t *, wchar_t *)
{
   return 2;
}

bool RegisterPerfDataStorageDriver(PerfDataStorageDriver *driver)
{
   if (s_driverCount == MAX_DRIVERS)
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Cannot register performance data storage driver %ls (driver limit reached)", driver->getName());
      delete driver;
      return false;
   }
   if (!driver->init(&g_serverConfig))
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Initialization of performance data storage driver %ls failed", driver->getName());
      delete driver;
      return false;
   }
   s_drivers[s_driverCount++] = driver;
   SetServerFlag(AF_PERFDATA_STORAGE_DRIVER_LOADED);
   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Performance data storage driver %ls registered", driver->getName());
   return true;
}

static bool EndsWithIgnoringCase(const wchar_t *text, const wchar_t *suffix)
{
   size_t length = wcslen(text), suffixLength = wcslen(suffix);
   return (length >= suffixLength) && (ov_wcsicmp(text + length - suffixLength, suffix) == 0);
}

// A bare name lives in the "pdsdrv" folder of the library directory; an entry
// with a folder is a path. The library search path of the process is left as
// it is.
static String DriverFilePath(const wchar_t *entry)
{
   StringBuffer path;
   if (wcschr(entry, L'/') == nullptr)
      path.append(g_orvanedLibDir).append(L"/pdsdrv/");
   path.append(entry);
   if ((wcslen(entry) < 5) || (!EndsWithIgnoringCase(entry, L".pdsd") && !EndsWithIgnoringCase(entry, L".dll")))
      path.append(L".pdsd");
   return String(path);
}

static PerfDataStorageDriver *CreateDriver(const wchar_t *entry, HMODULE module)
{
   auto version = static_cast<const int32_t *>(DLGetSymbolAddr(module, PDSDRV_API_VERSION_SYMBOL));
   auto createInstance = reinterpret_cast<PerfDataStorageDriver *(*)()>(DLGetSymbolAddr(module, PDSDRV_CREATE_INSTANCE_SYMBOL));
   if ((version == nullptr) || (createInstance == nullptr))
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Unable to find entry point in performance data storage driver \"%ls\"", entry);
      return nullptr;
   }
   if (*version != PDSDRV_API_VERSION)
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG,
                      L"Performance data storage driver \"%ls\" cannot be loaded because of API version mismatch (driver: %d; server: %d)", entry,
                      *version, PDSDRV_API_VERSION);
      return nullptr;
   }
   PerfDataStorageDriver *driver = createInstance();
   if ((driver != nullptr) && !driver->init(&g_serverConfig))
   {
      delete driver;
      driver = nullptr;
   }
   if (driver == nullptr)
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Initialization of performance data storage driver \"%ls\" failed", entry);
   return driver;
}

static void LoadDriverFile(const wchar_t *entry)
{
   wchar_t error[256] = L"";
   HMODULE module = DLOpen(DriverFilePath(entry).cstr(), error, 256);
   if (module == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Unable to load performance data storage driver \"%ls\" (%ls)", entry, error);
      return;
   }
   PerfDataStorageDriver *driver = CreateDriver(entry, module);
   if (driver == nullptr)
   {
      DLClose(module);
      return;
   }
   s_drivers[s_driverCount++] = driver;
   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Performance data storage driver %ls loaded successfully", driver->getName());
}

void LoadPerfDataStorageDrivers()
{
   ovlog_debug_tag(DEBUG_TAG, 1, L"Loading performance data storage drivers");
   String list((g_perfDataStorageDriverList != nullptr) ? g_perfDataStorageDriverList : L"");
   for (const wchar_t *start = list.cstr(); *start != 0;)
   {
      const wchar_t *end = wcschr(start, L'\n');
      size_t length = (end != nullptr) ? static_cast<size_t>(end - start) : wcslen(start);
      StringBuffer entry(String(start, length));
      entry.trim();
      start += (end != nullptr) ? length + 1 : length;
      if (entry.isEmpty())
         continue;
      if (s_driverCount == MAX_DRIVERS)
      {
         ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Cannot load performance data storage driver \"%ls\" (driver limit reached)", entry.cstr());
         break;
      }
      LoadDriverFile(entry.cstr());
   }
   if (s_driverCount > 0)
      SetServerFlag(AF_PERFDATA_STORAGE_DRIVER_LOADED);
   ovlog_debug_tag(DEBUG_TAG, 1, L"%d performance data storage drivers active", s_driverCount);
}

// The fan-out stops before the drivers go, so no value reaches one after its
// shutdown.
void ShutdownPerfDataStorageDrivers()
{
   ClearServerFlag(AF_PERFDATA_STORAGE_DRIVER_LOADED);
   for (int i = 0; i < s_driverCount; i++)
   {
      ovlog_debug_tag(DEBUG_TAG, 2, L"Executing shutdown handler for driver %ls", s_drivers[i]->getName());
      s_drivers[i]->shutdown();
      delete s_drivers[i];
      s_drivers[i] = nullptr;
   }
   s_driverCount = 0;
   ovlog_debug_tag(DEBUG_TAG, 1, L"All performance data storage drivers unloaded");
}

// The caller's copy and value are handed on as the driver interface has them;
// drivers read them and do not change them.
void ForwardToPerfDataStorage(const DCItem *dci, Timestamp timestamp, Timestamp prevValueTimestamp, const wchar_t *value)
{
   for (int i = 0; i < s_driverCount; i++)
      s_drivers[i]->saveDCItemValue(const_cast<DCItem *>(dci), timestamp, prevValueTimestamp, value);
}

void ForwardToPerfDataStorage(const DCTable *dci, Timestamp timestamp, const Table &value)
{
   for (int i = 0; i < s_driverCount; i++)
      s_drivers[i]->saveDCTableValue(const_cast<DCTable *>(dci), timestamp, const_cast<Table *>(&value));
}

int GetPerfDataStorageDriverMetric(const wchar_t *driverName, const wchar_t *metric, wchar_t *value, size_t size)
{
   for (int i = 0; i < s_driverCount; i++)
   {
      if (ov_wcsicmp(s_drivers[i]->getName(), driverName) != 0)
         continue;
      // The driver writes into a buffer of the size its interface promises,
      // whatever the caller's.
      wchar_t buffer[PDSDRV_METRIC_VALUE_SIZE] = L"";
      int result = s_drivers[i]->getInternalMetric(metric, buffer);
      buffer[PDSDRV_METRIC_VALUE_SIZE - 1] = 0;
      wcslcpy(value, buffer, size);
      return result;
   }
   return 4;
}
