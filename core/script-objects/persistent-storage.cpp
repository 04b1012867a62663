#include "ovcore-script-objects.h"

void InitPersistentStorage() {}

void SavePersistentStorage(db_handle_t *, int) {}

void ShutdownPersistentStorage() {}
