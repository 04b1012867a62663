// Links between assets and objects are kept on both sides and can disagree
// after a crash or a restored database. The asset side is checked first, so
// an asset unlinked there leaves its object's side mismatched, and the
// object side check then unlinks that too.
#include "../objects/object-activation.h"

#include "ovcore-business-asset.h"
#include "ovcore-business-assets.h"
#include "ovcore-objects-indexes.h"

#include <ovlog.h>

// Walks the asset index first, then the objects that ForEachObject hands over, with one check
// function per side. Each check returns early when its side holds no link or when the link agrees
// with what it is compared with. Otherwise it logs the reason and falls through to the single
// reset at its end. A check clears only its own side, so the order of the two passes decides the
// result.
static const wchar_t *const ASSET_LINK_REPAIR_TAG = L"obj.init";

static void CheckAssetSide(Asset *asset)
{
   uint32_t linkedObjectId = asset->getLinkedObjectId();
   if (linkedObjectId == 0)
      return;
   std::shared_ptr<NetObj> object = g_idxObjectById.get(linkedObjectId);
   if (object == nullptr)
   {
      ovlog_debug_tag(ASSET_LINK_REPAIR_TAG, 2, L"Link between asset \"%ls\" [%u] and non-existing object [%u] deleted", asset->getName(),
                      asset->getId(), linkedObjectId);
   }
   else if (asset->getLinkedComponentId().isEmpty())
   {
      // A link to a whole object must be mirrored. If asset 10 names object 5 while object 5 names
      // asset 12, asset 10 is unlinked here and object 5's own claim waits for the object pass.
      uint32_t objectAssetId = object->getAssetId();
      if (objectAssetId == asset->getId())
         return;
      ovlog_debug_tag(ASSET_LINK_REPAIR_TAG, 2,
                      L"Invalid link between asset \"%ls\" [%u] and object \"%ls\" [%u] deleted (asset ID mismatch: [%u], expected [%u])",
                      asset->getName(), asset->getId(), object->getName(), object->getId(), objectAssetId, asset->getId());
   }
   else
   {
      // A component link is not compared with the object's asset ID; the class of the object is
      // the one thing tested.
      if (object->getObjectClass() == OBJECT_NODE)
         return;
      ovlog_debug_tag(ASSET_LINK_REPAIR_TAG, 2,
                      L"Invalid link between asset \"%ls\" [%u] and component of object \"%ls\" [%u] deleted (object is not a node)",
                      asset->getName(), asset->getId(), object->getName(), object->getId());
   }
   // Reached only from the mismatch branches, as the valid cases have returned by now.
   asset->setLinkedObject(0, nullptr);
}

static void CheckObjectSide(NetObj *object)
{
   uint32_t assetId = object->getAssetId();
   if (assetId == 0)
      return;
   std::shared_ptr<NetObj> asset = g_idxAssetById.get(assetId);
   if (asset == nullptr)
   {
      ovlog_debug_tag(ASSET_LINK_REPAIR_TAG, 2, L"Link between object \"%ls\" [%u] and non-existing asset [%u] deleted", object->getName(),
                      object->getId(), assetId);
   }
   else
   {
      uint32_t linkedObjectId = static_cast<Asset *>(asset.get())->getLinkedObjectId();
      // An object 5 naming asset 10, whose link the asset pass reset to 0, fails here because 0 is
      // not 5.
      if (linkedObjectId == object->getId())
         return;
      ovlog_debug_tag(
          ASSET_LINK_REPAIR_TAG, 2,
          L"Invalid link between object \"%ls\" [%u] and asset \"%ls\" [%u] deleted (linked object ID mismatch: [%u], expected [%u])",
          object->getName(), object->getId(), asset->getName(), asset->getId(), linkedObjectId, object->getId());
   }
   object->setAssetId(0);
}

void RepairAssetLinks()
{
   g_idxAssetById.forEach(
       [](NetObj *asset)
       {
          CheckAssetSide(static_cast<Asset *>(asset));
          return EnumerationCallbackResult::CONTINUE;
       });
   ForEachObject(CheckObjectSide);
}
