// The performance-data storage drivers and the storage class migration, started and stopped at
// the server's start and shutdown; none is built yet, so values forwarded to them go nowhere.
#include "ovcore-dc-services.h"

// No storage driver is loaded yet, so nothing sets the flag that lets
// values reach ForwardToPerfDataStorage.
void LoadPerfDataStorageDrivers() {}

void ShutdownPerfDataStorageDrivers() {}

void InitStorageClassMigration() {}

void ShutdownStorageClassMigration() {}

void ForwardToPerfDataStorage(const DCItem *, Timestamp, Timestamp, const wchar_t *) {}

void ForwardToPerfDataStorage(const DCTable *, Timestamp, const Table &) {}
