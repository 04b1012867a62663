// Data collection services used at start-up and shutdown: data export, web
// service definitions, performance-data storage drivers and the storage
// class migration. Until these are built they load and start nothing.
//
// Thread-safety: start-up and shutdown threads only.
#pragma once

#include "ovcore-scheduler.h"

#include <cstdint>

enum class DCObjectStorageClass;

void InitDataExport();
void LoadWebServiceDefinitions();
void LoadPerfDataStorageDrivers();
void ShutdownPerfDataStorageDrivers();
void InitStorageClassMigration();
void ShutdownStorageClassMigration();
// Moves an item's collected data ('I' single-value item, 'T' table item)
// to the tables of its new storage class. Only TimescaleDB keeps classes
// apart, and this build has no TimescaleDB, so nothing can be moved yet.
void QueueStorageClassMigration(uint32_t dciId, wchar_t dciType, DCObjectStorageClass oldClass, DCObjectStorageClass newClass);

// Scheduled task handler "System.RegenerateAnomalyProfiles".
void RegenerateAnomalyProfilesTask(const std::shared_ptr<ScheduledTaskParameters> &parameters);
