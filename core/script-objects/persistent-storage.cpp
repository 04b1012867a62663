// The persistent storage that scripts write values to; until it is built it holds nothing.
#include "ovcore-script-objects.h"

void InitPersistentStorage() {}

void SavePersistentStorage(db_handle_t *, int) {}

void ShutdownPersistentStorage() {}

void SetPersistentStorageValue(const wchar_t *, const wchar_t *) {}

bool DeletePersistentStorageValue(const wchar_t *)
{
   return false;
}
