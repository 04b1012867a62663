// Migration of an item's stored values to another storage class; not available yet, so a
// request is only logged and the start-up and shutdown of the migration tasks do nothing.
#include "ovcore-dc-services.h"

#include "ovcore-datacoll-item.h"

#include <ovlog.h>

void QueueStorageClassMigration(uint32_t dciId, wchar_t dciType, DCObjectStorageClass oldClass, DCObjectStorageClass newClass)
{
   ovlog_debug_tag(L"dc.migration", 4, L"Storage class migration for DCI [%u] (type=%lc) from %ls to %ls is not available", dciId, dciType,
                   DCObject::getStorageClassName(oldClass), DCObject::getStorageClassName(newClass));
}

void ProcessStorageClassMigrations(db_handle_t *) {}

void InitStorageClassMigration() {}

void ShutdownStorageClassMigration() {}
