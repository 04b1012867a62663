// Data collection services used at start-up and shutdown: data export, web
// service definitions, performance-data storage drivers and the storage
// class migration.
//
// Thread-safety: start-up and shutdown threads only.
#pragma once

#include "ovcore-kernel-scheduler.h"

#include <ovtime.h>

#include <cstdint>

class DCItem;
struct db_handle_t;
class DCTable;
class DCObject;
class NetObj;
class Table;
enum class DCObjectStorageClass;

void InitDataExport();
bool LoadWebServiceDefinitions();
void LoadPerfDataStorageDrivers();
void ShutdownPerfDataStorageDrivers();
void InitStorageClassMigration();
void ShutdownStorageClassMigration();
// Queues the move of an item's collected history ('I' single-value item,
// 'T' table item) to the tables of its new storage class (TimescaleDB with
// one table per class). A task already queued for the item is retargeted;
// one already copying finishes and a task from its target to the new class
// follows. The task's id, 0 when it cannot be stored.
uint32_t QueueStorageClassMigration(uint32_t dciId, wchar_t dciType, DCObjectStorageClass oldClass, DCObjectStorageClass newClass);
// The housekeeper's step that copies the queued histories, batch by batch,
// until none is left or the server stops.
void ProcessStorageClassMigrations(db_handle_t *hdb);

// Hands a stored value to every performance-data storage driver, in
// registration order; called only while AF_PERFDATA_STORAGE_DRIVER_LOADED
// is set. dci is a private copy the caller owns.
void ForwardToPerfDataStorage(const DCItem *dci, Timestamp timestamp, Timestamp prevValueTimestamp, const wchar_t *value);
void ForwardToPerfDataStorage(const DCTable *dci, Timestamp timestamp, const Table &value);
