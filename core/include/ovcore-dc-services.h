// Data collection services used at start-up and shutdown: data export, web
// service definitions, performance-data storage drivers and the storage
// class migration. Until these are built they load and start nothing.
//
// Thread-safety: start-up and shutdown threads only.
#pragma once

#include "ovcore-scheduler.h"

void InitDataExport();
void LoadWebServiceDefinitions();
void LoadPerfDataStorageDrivers();
void ShutdownPerfDataStorageDrivers();
void InitStorageClassMigration();
void ShutdownStorageClassMigration();

// Scheduled task handler "System.RegenerateAnomalyProfiles".
void RegenerateAnomalyProfilesTask(const std::shared_ptr<ScheduledTaskParameters> &parameters);
