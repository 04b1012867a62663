// Memory metrics of devices that implement HOST-RESOURCES-MIB, for drivers
// to reuse: the driver keeps a HostMibDriverData per node, which caches the
// device's hrStorageTable for an hour and re-reads one storage's used units
// at most every 5 seconds.
//
// Thread-safety: polls of one node run in parallel, so the cache is guarded
// by storageCacheLock. Entries are handed out as copies: a refresh by
// another poll replaces the cached ones at any time.
#pragma once

#include <ovmutex.h>
#include <ovsrvndd.h>

#include <ctime>

class SNMP_Transport;

// As hrStorageTypes numbers them.
enum HostMibStorageType
{
   HOST_MIB_STORAGE_OTHER = 1,
   HOST_MIB_STORAGE_RAM = 2,
   HOST_MIB_STORAGE_VIRTUAL_MEMORY = 3,
   HOST_MIB_STORAGE_FIXED_DISK = 4,
   HOST_MIB_STORAGE_REMOVABLE_DISK = 5,
   HOST_MIB_STORAGE_FLOPPY_DISK = 6,
   HOST_MIB_STORAGE_COMPACT_DISC = 7,
   HOST_MIB_STORAGE_RAM_DISK = 8,
   HOST_MIB_STORAGE_FLASH_MEMORY = 9,
   HOST_MIB_STORAGE_NETWORK_DISK = 10
};

// One row of hrStorageTable; sizes count in units of unitSize bytes.
struct HostMibStorageEntry
{
   wchar_t name[128];
   uint32_t unitSize;
   uint32_t size;
   uint32_t used;
   HostMibStorageType type;
   uint32_t oid[12]; // this row's hrStorageUsed
   time_t lastUpdate;

   // The names are "Free", "FreePerc", "Total", "Used" and "UsedPerc", in any
   // case; false for any other. Amounts in bytes. A storage of size 0 has
   // 0 percent free and used.
   bool getMetric(const wchar_t *metric, wchar_t *buffer, size_t size) const;
   void getFree(wchar_t *buffer, size_t size) const;
   void getFreePerc(wchar_t *buffer, size_t size) const;
   void getTotal(wchar_t *buffer, size_t size) const;
   void getUsed(wchar_t *buffer, size_t size) const;
   void getUsedPerc(wchar_t *buffer, size_t size) const;
};

class HostMibDriverData : public DriverData
{
 public:
   ObjectArray<HostMibStorageEntry> storage;
   time_t storageCacheTimestamp; // 0 until the first refresh
   Mutex storageCacheLock;

   HostMibDriverData();

   // Replaces the cache with what the device reports now.
   void updateStorageCache(SNMP_Transport *transport);
   // Copies the first storage of that type (and, unless name is null, with
   // exactly that name) into *entry, with its used units no older than 5
   // seconds. False when there is none or its used units cannot be read.
   bool getStorageEntry(SNMP_Transport *transport, const wchar_t *name, HostMibStorageType type, HostMibStorageEntry *entry);
};
