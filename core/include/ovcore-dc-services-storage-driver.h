// The base class of performance-data storage drivers: external stores that
// receive every value the server stores. A driver file (".pdsd") or a server
// module derives from it and overrides what its store needs.
//
// Thread-safety: saveDCItemValue, saveDCTableValue and getInternalMetric are
// called concurrently from every thread that processes new values; init and
// shutdown only at start-up and shutdown.
#pragma once

#include <ovtime.h>

#include <cstdint>

class Config;
class DCItem;
class DCTable;
class Table;

// What a driver file exports, by these names, each marked PDSDRV_EXPORT.
#define PDSDRV_EXPORT extern "C" __attribute__((visibility("default")))
#define PDSDRV_API_VERSION 1
#define PDSDRV_API_VERSION_SYMBOL "pdsdrvAPIVersion"       // int32_t, must equal PDSDRV_API_VERSION
#define PDSDRV_CREATE_INSTANCE_SYMBOL "pdsdrvCreateInstance" // PerfDataStorageDriver *(*)()
#define PDSDRV_NAME_SYMBOL "pdsdrvName"                    // const wchar_t *, display name

// Room for a driver's internal metric value, terminator included.
#define PDSDRV_METRIC_VALUE_SIZE 256

class PerfDataStorageDriver
{
 public:
   virtual ~PerfDataStorageDriver();

   // The driver's identity in logs and metrics, compared without case.
   virtual const wchar_t *getName();
   virtual const wchar_t *getVersion();

   // Reads the driver's own sections of the server's configuration file;
   // false refuses the driver.
   virtual bool init(Config *config);
   virtual void shutdown();

   // dci is a private copy, never under the item's lock; value is the text the
   // server stores. prevTimestamp is zero before the item's first value. The
   // server ignores the result: a driver queues the value and returns quickly.
   virtual bool saveDCItemValue(DCItem *dci, Timestamp timestamp, Timestamp prevTimestamp, const wchar_t *value);
   virtual bool saveDCTableValue(DCTable *dci, Timestamp timestamp, Table *value);

   // Writes the metric's text into value (PDSDRV_METRIC_VALUE_SIZE characters)
   // and answers a data collection result code; 2 for a metric it does not know.
   virtual int getInternalMetric(const wchar_t *metric, wchar_t *value);
};

// Takes the driver in every case: refused when eight drivers are active or
// its init fails (then deleted), otherwise active until shutdown. For server
// modules while they initialise.
bool RegisterPerfDataStorageDriver(PerfDataStorageDriver *driver);
