// Activation turns the loaded, silent store live: changes are recorded and
// announced from here on, and the store's background work starts.
#include "object-activation.h"

#include "ovcore-kernel-metadata.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-template-updates.h"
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

static void UpdateConfigBackupStatuses()
{
   g_idxNodeById.forEach(
       [](NetObj *object)
       {
          auto node = static_cast<Node *>(object);
          if (node->getCapabilities() & NC_REGISTERED_FOR_BACKUP)
             node->updateConfigBackupStatus();
          return EnumerationCallbackResult::CONTINUE;
       });
}

void ActivateObjectStore()
{
   g_objectsLoading = false;
   PruneCustomAttributesOnRequest();
   StartCacheLoader();
   StartTemplateUpdateThread();
   ExpandAllCommentMacros();
   RepairAssetLinks();
   UpdateConfigBackupStatuses();
}
