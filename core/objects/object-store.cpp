#include "ovcore-objects.h"

uint32_t g_dwMgmtNode = 0;
uint32_t g_serverClusterObjectId = 0;

void InitObjects() {}

bool LoadObjects()
{
   return true;
}

void ActivateObjectStore() {}

void LoadObjectCategories() {}

void LoadObjectQueries() {}

void SaveObjects(db_handle_t *, int, bool) {}

void CleanupObjects() {}

void StopTemplateUpdateThread() {}
