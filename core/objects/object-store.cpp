#include "ovcore-netobj.h"
#include "ovcore-object-status.h"
#include "ovcore-objects.h"

uint32_t g_dwMgmtNode = 0;
uint32_t g_serverClusterObjectId = 0;
bool g_objectsLoading = false;

void InitObjects()
{
   LoadStatusCalculationDefaults();
}

bool LoadObjects()
{
   g_objectsLoading = true;
   return true;
}

void ActivateObjectStore()
{
   g_objectsLoading = false;
}

void LoadObjectCategories() {}

void LoadObjectQueries() {}

void SaveObjects(db_handle_t *, int, bool) {}

void CleanupObjects() {}

void StopTemplateUpdateThread() {}
