// A server restart as far as the object store goes: the syncer's last pass saves every object, then
// the roots are built and the stored tree is loaded and activated again.
#include "store-restart.h"
#include "lookup-tree.h"

#include <ovcore-datacoll-template-updates.h>
#include <ovcore-objects.h>
#include <ovdb.h>
#include <ovsrvflags.h>

void SaveEverything()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   SaveObjects(hdb, -1, true);
   DBConnectionPoolReleaseConnection(hdb);
}

// The template updater the activation starts is not needed here, so it
// stops at once.
bool RestartObjectStore()
{
   uint64_t flags = g_flags;
   ResetObjectStore();
   g_flags = flags;
   InitObjects();
   bool loaded = LoadObjects();
   ActivateObjectStore();
   StopTemplateUpdateThread();
   return loaded;
}
