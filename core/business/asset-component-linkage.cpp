// Linking a node's hardware components to the assets of their serial numbers at the end of its
// configuration poll: components gone from the inventory lose their assets, components that
// moved from another node take theirs along, other claims are reported as conflicts.
#include "ovcore-business-asset.h"
#include "ovcore-business-asset-identification.h"
#include "ovcore-business-assets.h"
#include "ovcore-objects-lookup.h"

#include "asset-linkage-lock.h"

#include <ovlog.h>

#include <memory>

namespace
{
// Goes by the links already stored and not by the serial property of the assets. An empty set
// means the inventory is known to hold nothing, so every asset linked to a component of this node
// is unlinked.
void UnlinkMissingComponents(NetObj *node, const StringSet &serials)
{
   std::unique_ptr<SharedObjectArray<NetObj>> assets = GetComponentAssets(node->getId());
   for (int i = 0; i < assets->size(); i++)
   {
      auto asset = static_cast<Asset *>(assets->get(i));
      // Kept as a local copy, because the poller message needs the serial after the link has been
      // removed.
      String serial = asset->getLinkedComponentId();
      if (serials.contains(serial))
         continue;
      ovlog_debug_tag(ASSET_LINK_TAG, 6, L"UpdateComponentAssetLinkage(%ls [%u]): component %ls linked to asset %ls [%u] not found in inventory",
                      node->getName(), node->getId(), serial.cstr(), asset->getName(), asset->getId());
      UnlinkAsset(asset, nullptr);
      node->sendPollerMsg(L"\x7Fw   Component %ls not found, unlinked from asset \"%ls\"\r\n", serial.cstr(), asset->getName());
   }
}

void LinkComponent(NetObj *node, Asset *asset, const wchar_t *serial)
{
   LinkAsset(asset, node, serial, nullptr);
   ovlog_debug_tag(ASSET_LINK_TAG, 6, L"UpdateComponentAssetLinkage(%ls [%u]): component %ls linked to asset %ls [%u]", node->getName(), node->getId(),
                   serial, asset->getName(), asset->getId());
   node->sendPollerMsg(L"\x7Fi   Component %ls linked to asset \"%ls\"\r\n", serial, asset->getName());
}

// Decides what happens when a serial of this node matches an asset that is already linked
// elsewhere. A link to an object that no longer exists is replaced, a component that has moved is
// relinked, and otherwise the existing link stays and is reported.
void ResolveClaim(NetObj *node, Asset *asset, const wchar_t *serial)
{
   std::shared_ptr<NetObj> holder = FindObjectById(asset->getLinkedObjectId());
   if (holder == nullptr)
   {
      ovlog_debug_tag(ASSET_LINK_TAG, 6, L"UpdateComponentAssetLinkage(%ls [%u]): asset %ls [%u] linked to non-existing object", node->getName(),
                      node->getId(), asset->getName(), asset->getId());
      // The stale link is cleared first, so that LinkComponent starts from an asset without a
      // link.
      asset->setLinkedObject(0, nullptr);
      LinkComponent(node, asset, serial);
      return;
   }
   bool toComponent = !asset->getLinkedComponentId().isEmpty();
   bool holderIsNode = holder->getObjectClass() == OBJECT_NODE;
   std::unique_ptr<StringSet> holderSerials = holderIsNode ? GetNodeComponentSerialNumbers(*holder) : nullptr;
   // Without the holder's inventory nobody can tell whether the component has left it, so the link
   // stays and only a warning is given. This test must come before the next one, which
   // dereferences the set.
   if (toComponent && holderIsNode && (holderSerials == nullptr))
   {
      ovlog_debug_tag(ASSET_LINK_TAG, 6,
                      L"UpdateComponentAssetLinkage(%ls [%u]): asset %ls [%u] matches component %ls but is linked to node %ls [%u] without component "
                      L"inventory",
                      node->getName(), node->getId(), asset->getName(), asset->getId(), serial, holder->getName(), holder->getId());
      node->sendPollerMsg(L"\x7Fw   Asset \"%ls\" matches component %ls but is linked to node \"%ls\"\r\n", asset->getName(), serial,
                          holder->getName());
      return;
   }
   // Example: the asset is linked to component S1 of node A, and S1 now turns up in node B. If A
   // no longer lists S1, the part has moved and the asset follows it; if A still lists it, both
   // nodes claim S1 and the conflict below is reported.
   if (toComponent && holderIsNode && !holderSerials->contains(serial))
   {
      ovlog_debug_tag(ASSET_LINK_TAG, 6, L"UpdateComponentAssetLinkage(%ls [%u]): component %ls moved from node %ls [%u]", node->getName(),
                      node->getId(), serial, holder->getName(), holder->getId());
      LinkAsset(asset, node, serial, nullptr);
      node->sendPollerMsg(L"\x7Fi   Component %ls linked to asset \"%ls\" (moved from node \"%ls\")\r\n", serial, asset->getName(),
                          holder->getName());
      return;
   }
   ovlog_debug_tag(ASSET_LINK_TAG, 6, L"UpdateComponentAssetLinkage(%ls [%u]): asset %ls [%u] matches component %ls but is linked to object %ls [%u]",
                   node->getName(), node->getId(), asset->getName(), asset->getId(), serial, holder->getName(), holder->getId());
   // Reached when the asset is linked to an object as a whole, or when the holder still lists the
   // serial. The latter includes an asset linked to a different component of this same node.
   PostAssetLinkConflict(*node, *asset, *holder);
   node->sendPollerMsg(L"\x7Fw   Component %ls cannot be linked to asset \"%ls\" because of conflict with object \"%ls\"\r\n", serial,
                       asset->getName(), holder->getName());
}

void MatchComponent(NetObj *node, const String &serialAttribute, const wchar_t *serial)
{
   std::shared_ptr<Asset> asset = FindAssetByPropertyValue(serialAttribute, serial);
   // Serials without an asset are normal and pass silently. A link that is already right is
   // skipped too, so repeated polls do not relink or repeat the message.
   if ((asset == nullptr) || asset->isLinkedToComponent(node->getId(), serial))
      return;
   uint32_t linkedId = asset->getLinkedObjectId();
   if (linkedId == 0)
   {
      LinkComponent(node, asset.get(), serial);
   }
   else if ((linkedId == node->getId()) && asset->getLinkedComponentId().isEmpty())
   {
      // The asset stands for the node as a whole, and that link is kept. This is not treated as a
      // conflict, so there is a debug line but no event.
      ovlog_debug_tag(ASSET_LINK_TAG, 6, L"UpdateComponentAssetLinkage(%ls [%u]): asset %ls [%u] matches component %ls but is linked to the node itself",
                      node->getName(), node->getId(), asset->getName(), asset->getId(), serial);
   }
   else
   {
      ResolveClaim(node, asset.get(), serial);
   }
}
} // namespace

void UpdateComponentAssetLinkage(NetObj *node)
{
   // Held to the end of the function, so the inventory comparison, the unlinking and the new links
   // happen as one step with regard to other holders of this guard.
   AssetLinkageGuard guard;
   std::unique_ptr<StringSet> serials = GetNodeComponentSerialNumbers(*node);
   // Null means the inventory is unknown, which differs from an empty one. Carrying on would
   // unlink every component of a node that merely has no data.
   if (serials == nullptr)
   {
      ovlog_debug_tag(ASSET_LINK_TAG, 6, L"UpdateComponentAssetLinkage(%ls [%u]): no component inventory", node->getName(), node->getId());
      return;
   }
   node->sendPollerMsg(L"Checking component asset linkage\r\n");
   // Unlinking comes first, so an asset released here can be matched to another component in the
   // same poll. It also works without a serial attribute in the schema, which only the matching
   // below requires.
   UnlinkMissingComponents(node, *serials);
   String serialAttribute = GetAssetAttributeNameBySystemType(AMSystemType::SERIAL);
   if (serialAttribute.isEmpty())
   {
      ovlog_debug_tag(ASSET_LINK_TAG, 6, L"UpdateComponentAssetLinkage(%ls [%u]): serial number attribute not defined in schema", node->getName(),
                      node->getId());
      return;
   }
   for (const wchar_t *serial : *serials)
      MatchComponent(node, serialAttribute, serial);
}
