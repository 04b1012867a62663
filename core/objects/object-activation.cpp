// Activation turns the loaded, silent store live: changes are recorded and
// announced from here on, and the store's background work starts.
#include "hook-list.h"
#include "object-activation.h"

#include "ovcore-kernel-metadata.h"
#include "ovcore-objects-activation-steps.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects.h"

#include <ovdb.h>

// Pruning is asked for once, by the database upgrade that made redundant
// attribute copies; the request is dropped once done.
static void PruneCustomAttributesOnRequest()
{
   if (MetaDataReadInt32(L"PruneCustomAttributes", 0) <= 0)
      return;
   ForEachObject([](NetObj *object) { object->pruneCustomAttributes(); });
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   DBQuery(hdb, L"DELETE FROM metadata WHERE var_name='PruneCustomAttributes'");
   DBConnectionPoolReleaseConnection(hdb);
}

static HookList<ObjectStoreActivationStep> s_activationSteps;

void AddObjectStoreActivationStep(ObjectStoreActivationStep step)
{
   s_activationSteps.add(step);
}

void ActivateObjectStore()
{
   g_objectsLoading = false;
   PruneCustomAttributesOnRequest();
   ExpandAllCommentMacros();
   for (ObjectStoreActivationStep step : s_activationSteps)
      step();
}
