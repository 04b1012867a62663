#include "ovcore-business-asset.h"
#include "ovcore-business-assets.h"
#include "ovcore-object-indexes.h"

void UnlinkAsset(Asset *asset, ClientSession *)
{
   asset->setLinkedObject(0, nullptr);
}

void UnlinkComponentAssets(NetObj *object)
{
   std::unique_ptr<SharedObjectArray<NetObj>> assets = g_idxAssetById.getObjects(
       [object](NetObj *candidate)
       {
          auto asset = static_cast<Asset *>(candidate);
          return asset->getLinkedObjectId() == object->getId() && !asset->getLinkedComponentId().isEmpty();
       });
   for (int i = 0; i < assets->size(); i++)
      UnlinkAsset(static_cast<Asset *>(assets->get(i)), nullptr);
}
