#include "ovcore-dc-services.h"

void LoadPerfDataStorageDrivers() {}

void ShutdownPerfDataStorageDrivers() {}

void InitStorageClassMigration() {}

void ShutdownStorageClassMigration() {}
