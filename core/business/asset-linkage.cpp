// Linking objects and their hardware components to the assets that match them at the end of the
// configuration poll: by serial number, else by MAC address, with conflicts reported and left
// where they are.
#include "ovcore-business-asset.h"
#include "ovcore-business-asset-identification.h"
#include "ovcore-business-assets.h"
#include "ovcore-events-builder.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-pollable.h"

#include "asset-linkage-lock.h"

#include <ovlog.h>

#include <memory>

namespace
{
// Picks one identifier for an object, its serial number or else its MAC address, and hands it to
// MatchObjectToAsset. That keeps the current asset if it still matches, or else looks for another
// one and links it, restores a half-lost link or turns to MatchLinkedElsewhere. The last of these
// may run UpdateAssetLinkage again for the object holding the asset, so the code is recursive and
// its lock must be too. A static initializer hands UpdateAssetLinkage over as the linkage hook.
std::shared_ptr<Asset> FindAsset(uint32_t id)
{
   return (id != 0) ? std::static_pointer_cast<Asset>(FindObjectById(id, OBJECT_ASSET)) : nullptr;
}

// Shared last step for an asset nobody holds. Callers must first have seen a linked object ID of 0
// or have cleared a stale one.
void LinkMatch(NetObj *object, Asset *asset)
{
   LinkAsset(asset, object, nullptr, nullptr);
   ovlog_debug_tag(ASSET_LINK_TAG, 6, L"UpdateAssetLinkage(%ls [%u]: linked to asset %ls [%u]", object->getName(), object->getId(), asset->getName(),
                   asset->getId());
   object->sendPollerMsg(L"\x7Fi   Linked to asset \"%ls\"\r\n", asset->getName());
}

// The object's current asset kept when it still matches, else let go.
// True when it matches and nothing more is to be done.
bool KeepsCurrentAsset(NetObj *object, const String &attribute, const String &value, const wchar_t *kind)
{
   uint32_t currentId = object->getAssetId();
   if (currentId == 0)
      return false;
   std::shared_ptr<Asset> current = FindAsset(currentId);
   if (current == nullptr)
   {
      ovlog_debug_tag(ASSET_LINK_TAG, 6, L"UpdateAssetLinkage(%ls [%u]: object linked to non-existing asset [%u]", object->getName(), object->getId(),
                      currentId);
      // There is no asset left to pass to UnlinkAsset, so the stale ID is cleared on the object
      // alone. Returning false lets the caller go on to search for a match.
      object->setAssetId(0);
      return false;
   }
   if (current->isSamePropertyValue(attribute, value))
   {
      ovlog_debug_tag(ASSET_LINK_TAG, 6, L"UpdateAssetLinkage(%ls [%u]: %ls \"%ls\" match with currently linked asset \"%ls\" [%u]", object->getName(),
                      object->getId(), kind, value.cstr(), current->getName(), current->getId());
      return true;
   }
   ovlog_debug_tag(ASSET_LINK_TAG, 6, L"UpdateAssetLinkage(%ls [%u]: %ls \"%ls\" does not match with currently linked asset \"%ls\" [%u]",
                   object->getName(), object->getId(), kind, value.cstr(), current->getName(), current->getId());
   // The shared pointer keeps the asset alive past the unlink, so its name and ID can still be
   // used in the messages below.
   UnlinkAsset(current.get(), nullptr);
   ovlog_debug_tag(ASSET_LINK_TAG, 6, L"UpdateAssetLinkage(%ls [%u]: unlinked from asset %ls [%u]", object->getName(), object->getId(),
                   current->getName(), current->getId());
   object->sendPollerMsg(L"\x7Fw   Unlinked from asset \"%ls\"\r\n", current->getName());
   return false;
}

// Settles a match on an asset that names a different object. A holder that no longer exists loses
// the asset at once. A holder linked as a whole object is rechecked and may give the asset up,
// while one linked through a component is not rechecked. If the asset is still held afterwards,
// the conflict is reported and the link stays.
void MatchLinkedElsewhere(NetObj *object, Asset *asset, bool byMac)
{
   ovlog_debug_tag(ASSET_LINK_TAG, 6, L"UpdateAssetLinkage(%ls [%u]: asset %ls [%u] already linked to another object", object->getName(),
                   object->getId(), asset->getName(), asset->getId());
   std::shared_ptr<NetObj> holder = FindObjectById(asset->getLinkedObjectId());
   if (holder == nullptr)
   {
      ovlog_debug_tag(ASSET_LINK_TAG, 6, L"UpdateAssetLinkage(%ls [%u]: asset %ls [%u] linked to non-existing object", object->getName(),
                      object->getId(), asset->getName(), asset->getId());
      // The stale link is cleared first, so that LinkMatch gets a free asset.
      asset->setLinkedObject(0, nullptr);
      LinkMatch(object, asset);
      return;
   }
   object->sendPollerMsg(L"\x7Fw   Asset \"%ls\" is a match but already linked to another object \"%ls\"\r\n", asset->getName(),
                         holder->getName());
   // The holder is checked again: its own identification may no longer
   // match, or a serial number match here outranks its MAC match.
   if (asset->getLinkedComponentId().isEmpty())
      UpdateAssetLinkage(holder.get(), byMac);
   // Read again because the recheck may have freed the asset. Say object 5 matches asset 10 by
   // serial number and holder 7 has a MAC address but no serial number: 7 is rechecked with MAC
   // matching barred, lets asset 10 go, and the 0 seen here gives it to object 5.
   if (asset->getLinkedObjectId() == 0)
   {
      LinkMatch(object, asset);
      return;
   }
   ovlog_debug_tag(ASSET_LINK_TAG, 6, L"UpdateAssetLinkage(%ls [%u]: asset linkage conflict with object %ls [%u]", object->getName(), object->getId(),
                   holder->getName(), holder->getId());
   PostAssetLinkConflict(*object, *asset, *holder);
   object->sendPollerMsg(L"\x7Fw   Cannot be linked to asset \"%ls\" because of conflict\r\n", asset->getName());
}

// The current asset is tested before any search, so an object whose asset still matches is never
// moved to another one with the same value. The kind only words the messages, while byMac travels
// on to the recheck of another holder.
void MatchObjectToAsset(NetObj *object, const String &attribute, const String &value, const wchar_t *kind, bool byMac)
{
   if (KeepsCurrentAsset(object, attribute, value, kind))
      return;
   std::shared_ptr<Asset> asset = FindAssetByPropertyValue(attribute, value);
   if (asset == nullptr)
   {
      ovlog_debug_tag(ASSET_LINK_TAG, 6, L"UpdateAssetLinkage(%ls [%u]: %ls \"%ls\" does not match any asset", object->getName(), object->getId(),
                      kind, value.cstr());
      return;
   }
   ovlog_debug_tag(ASSET_LINK_TAG, 6, L"UpdateAssetLinkage(%ls [%u]: asset %ls [%u] matches %ls \"%ls\"", object->getName(), object->getId(),
                   asset->getName(), asset->getId(), kind, value.cstr());
   // For object 5, a linked ID of 0 means the asset is free and 7 means another object holds it. A
   // linked ID of 5 means this object already has it, either through a component or as a whole
   // with only the object's side lost.
   uint32_t linkedId = asset->getLinkedObjectId();
   if (linkedId == 0)
   {
      LinkMatch(object, asset.get());
   }
   else if (linkedId != object->getId())
   {
      MatchLinkedElsewhere(object, asset.get(), byMac);
   }
   else if (!asset->getLinkedComponentId().isEmpty())
   {
      ovlog_debug_tag(ASSET_LINK_TAG, 6, L"UpdateAssetLinkage(%ls [%u]: asset %ls [%u] already linked to component %ls of this object",
                      object->getName(), object->getId(), asset->getName(), asset->getId(), asset->getLinkedComponentId().cstr());
      object->sendPollerMsg(L"   Asset \"%ls\" is a match but already linked to component %ls of this object\r\n", asset->getName(),
                            asset->getLinkedComponentId().cstr());
   }
   else
   {
      ovlog_debug_tag(ASSET_LINK_TAG, 6, L"UpdateAssetLinkage(%ls [%u]: asset %ls [%u] linked to this object but object does not reference it, restoring link",
                      object->getName(), object->getId(), asset->getName(), asset->getId());
      // The asset already names this object, so setting the object's side is enough and LinkMatch
      // is not needed.
      object->setAssetId(asset->getId());
      object->sendPollerMsg(L"\x7Fi   Linked to asset \"%ls\"\r\n", asset->getName());
   }
}

// A serial number match elsewhere outranks this object's MAC match: the
// asset it holds by MAC address is let go.
void ReleaseMacMatch(NetObj *object)
{
   // The asset is released without comparing any MAC address. That relies on the path here: the
   // object has no serial number, does have a MAC address, and is being rechecked because of a
   // serial number match elsewhere.
   std::shared_ptr<Asset> current = FindAsset(object->getAssetId());
   if (current == nullptr)
      return;
   ovlog_debug_tag(ASSET_LINK_TAG, 6, L"UpdateAssetLinkage(%ls [%u]): unlink asset matched by MAC to this object, but by serial to other object",
                   object->getName(), object->getId());
   UnlinkAsset(current.get(), nullptr);
   ovlog_debug_tag(ASSET_LINK_TAG, 6, L"UpdateAssetLinkage(%ls [%u]): unlinked from asset %ls [%u]", object->getName(), object->getId(),
                   current->getName(), current->getId());
   object->sendPollerMsg(L"\x7Fw   Unlinked from asset \"%ls\"\r\n", current->getName());
}

void LogAttributeUse(const NetObj &object, const String &serialAttribute, const String &macAttribute)
{
   if (!serialAttribute.isEmpty())
      ovlog_debug_tag(ASSET_LINK_TAG, 6, L"UpdateAssetLinkage(%ls [%u]): using serial number attribute \"%ls\"", object.getName(), object.getId(),
                      serialAttribute.cstr());
   else
      ovlog_debug_tag(ASSET_LINK_TAG, 6, L"UpdateAssetLinkage(%ls [%u]): serial number attribute not defined in schema", object.getName(),
                      object.getId());
   if (!macAttribute.isEmpty())
      ovlog_debug_tag(ASSET_LINK_TAG, 6, L"UpdateAssetLinkage(%ls [%u]): using MAC address attribute \"%ls\"", object.getName(), object.getId(),
                      macAttribute.cstr());
   else
      ovlog_debug_tag(ASSET_LINK_TAG, 6, L"UpdateAssetLinkage(%ls [%u]): MAC address attribute not defined in schema", object.getName(),
                      object.getId());
}

// The order of the tests matters. Without a MAC address the object keeps its link even when MAC
// matching is barred. The barred case comes before the test of the schema attribute, so the asset
// is let go even if no MAC attribute is defined.
void MatchByMacAddress(NetObj *object, const String &macAttribute, bool macMatchAllowed)
{
   String macAddress = GetObjectMacAddressText(*object);
   if (macAddress.isEmpty())
   {
      ovlog_debug_tag(ASSET_LINK_TAG, 6, L"UpdateAssetLinkage(%ls [%u]: cannot get MAC address from object", object->getName(), object->getId());
      return;
   }
   if (!macMatchAllowed)
   {
      ReleaseMacMatch(object);
      return;
   }
   if (macAttribute.isEmpty())
      return;
   ovlog_debug_tag(ASSET_LINK_TAG, 6, L"UpdateAssetLinkage(%ls [%u]: match will be done by MAC address", object->getName(), object->getId());
   MatchObjectToAsset(object, macAttribute, macAddress, L"MAC address", true);
}
} // namespace

// The event is raised on the object that could not get the asset. Its holder goes into the
// currentNode parameters, whatever class it has.
void PostAssetLinkConflict(const NetObj &object, const Asset &asset, const NetObj &holder)
{
   EventBuilder(SYS_ASSET_LINK_CONFLICT, object.getId())
       .param(L"assetId", asset.getId())
       .param(L"assetName", asset.getName())
       .param(L"currentNodeId", holder.getId())
       .param(L"currentNodeName", holder.getName())
       .post();
}

// Passing macMatchAllowed as false marks a recheck started by a serial number match on another
// object. An object without a serial number then gives up its asset instead of matching by MAC
// address.
void UpdateAssetLinkage(NetObj *object, bool macMatchAllowed)
{
   // Held until return, including the nested call that MatchLinkedElsewhere makes on the same
   // thread.
   AssetLinkageGuard guard;
   String serialAttribute = GetAssetAttributeNameBySystemType(AMSystemType::SERIAL);
   String macAttribute = GetAssetAttributeNameBySystemType(AMSystemType::MAC_ADDRESS);
   // With neither attribute defined nothing could be compared, so existing links are left alone.
   if (serialAttribute.isEmpty() && macAttribute.isEmpty())
   {
      ovlog_debug_tag(ASSET_LINK_TAG, 6, L"UpdateAssetLinkage(%ls [%u]): neither serial number nor MAC address attributes are defined in schema",
                      object->getName(), object->getId());
      return;
   }
   object->sendPollerMsg(L"Checking asset linkage\r\n");
   LogAttributeUse(*object, serialAttribute, macAttribute);
   String serial = GetObjectSerialNumber(*object);
   // Having a serial number settles the choice. Such an object is not tried by MAC address, even
   // when the serial number matches no asset or the schema has no serial number attribute.
   if (!serial.isEmpty())
   {
      if (!serialAttribute.isEmpty())
         MatchObjectToAsset(object, serialAttribute, serial, L"serial number", false);
      return;
   }
   ovlog_debug_tag(ASSET_LINK_TAG, 6, L"UpdateAssetLinkage(%ls [%u]): cannot get serial number from object", object->getName(), object->getId());
   MatchByMacAddress(object, macAttribute, macMatchAllowed);
}

// The hook is set as a side effect of initializing this constant. The comma operator drops the
// call's result and leaves true as the value.
static const bool s_pollLinkageRegistered = (SetAssetLinkageHook(UpdateAssetLinkage), true);
