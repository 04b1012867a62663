// Linking and unlinking assets and objects, each announced by an event, logged and audited, and
// the identification of an asset by the serial or MAC address of what it describes.
#include "ovcore-business-asset.h"
#include "ovcore-business-asset-changes.h"
#include "ovcore-business-asset-identification.h"
#include "ovcore-business-assets.h"
#include "ovcore-kernel-generic-client-session.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-security.h"

#include "ovcore-events-builder.h"

#include "asset-linkage-lock.h"

#include <ovrcc.h>

// Keeps the two sides of a link in step: the asset holds the object's id and, for a component, its
// serial, while the object holds the asset's id only when it is linked as a whole. LinkAsset
// clears old links through PrepareLink and UnlinkAsset, sets the new one and only then records it.
// LinkAsset reaches UnlinkAsset with AssetLinkageGuard already taken, so the lock must let the
// same thread take it again. When an object goes, its own asset is found through the object, and
// the assets of its components by a search of the asset index.
Mutex &AssetLinkageMutex()
{
   static Mutex mutex;
   return mutex;
}

static void PostLinkEvent(uint32_t code, const NetObj &object, const Asset &asset, const String &serial)
{
   // The object is the source of the event and the asset travels in the parameters;
   // componentSerial is empty for a link with the whole object.
   EventBuilder(code, object.getId())
       .param(L"assetId", asset.getId())
       .param(L"assetName", asset.getName())
       .param(L"componentSerial", serial)
       .post();
}

static void AuditLink(const Asset &asset, const NetObj &object, const String &serial, GenericClientSession *session)
{
   // The session is used without a test, so callers come here only when they have one. Two entries
   // are written, one under the asset's id and one under the object's, so the link shows in the
   // audit trail of both.
   uint32_t userId = session->getUserId();
   if (serial.isEmpty())
   {
      WriteAuditLog(L"OBJECTS", true, userId, nullptr, 0, asset.getId(), L"Asset linked with object %ls [%u]", object.getName(),
                    object.getId());
      WriteAuditLog(L"OBJECTS", true, userId, nullptr, 0, object.getId(), L"Object linked with asset %ls [%u]", asset.getName(),
                    asset.getId());
      return;
   }
   WriteAuditLog(L"OBJECTS", true, userId, nullptr, 0, asset.getId(), L"Asset linked with component %ls of object %ls [%u]", serial.cstr(),
                 object.getName(), object.getId());
   WriteAuditLog(L"OBJECTS", true, userId, nullptr, 0, object.getId(), L"Component %ls linked with asset %ls [%u]", serial.cstr(),
                 asset.getName(), asset.getId());
}

static void AuditUnlink(const Asset &asset, const NetObj &object, const String &serial, GenericClientSession *session)
{
   // By now the asset has lost its link, so the serial must be the copy UnlinkAsset took
   // beforehand.
   uint32_t userId = session->getUserId();
   if (serial.isEmpty())
   {
      WriteAuditLog(L"OBJECTS", true, userId, nullptr, 0, object.getId(), L"Link with asset %ls [%u] removed", asset.getName(),
                    asset.getId());
      WriteAuditLog(L"OBJECTS", true, userId, nullptr, 0, asset.getId(), L"Link with object %ls [%u] removed", object.getName(),
                    object.getId());
      return;
   }
   WriteAuditLog(L"OBJECTS", true, userId, nullptr, 0, object.getId(), L"Link between component %ls and asset %ls [%u] removed",
                 serial.cstr(), asset.getName(), asset.getId());
   WriteAuditLog(L"OBJECTS", true, userId, nullptr, 0, asset.getId(), L"Link with component %ls of object %ls [%u] removed", serial.cstr(),
                 object.getName(), object.getId());
}

// Whether the link the caller asks for is there already; otherwise the
// asset and, for a whole-object link, the object are set free for it.
static bool PrepareLink(Asset *asset, NetObj *object, const String &serial, GenericClientSession *session)
{
   // Asking for the link that exists already changes nothing and leaves no event or log record.
   if (asset->isLinkedToComponent(object->getId(), serial))
      return true;
   // An asset has room for one link, so the old one is removed with its own event and records
   // before the new one is set.
   UnlinkAsset(asset, session);
   if (serial.isEmpty() && (object->getAssetId() != 0))
   {
      // Example: asset 10 is to be linked with object 5, which carries asset 7. Asset 10 has just
      // been freed from its former object; here asset 7 is freed from object 5. A component link
      // skips this, as it does not use the object's asset id.
      std::shared_ptr<NetObj> previous = FindObjectById(object->getAssetId(), OBJECT_ASSET);
      if (previous != nullptr)
         UnlinkAsset(static_cast<Asset *>(previous.get()), session);
   }
   return false;
}

void LinkAsset(Asset *asset, NetObj *object, const wchar_t *componentSerial, GenericClientSession *session)
{
   AssetLinkageGuard guard;
   String serial(componentSerial);
   if (PrepareLink(asset, object, serial, session))
      return;
   // A null component id marks a link with the whole object.
   asset->setLinkedObject(object->getId(), serial.isEmpty() ? nullptr : serial.cstr());
   // The object's asset id is left alone for a component link, so an object can have an asset of
   // its own beside those of its components.
   if (serial.isEmpty())
      object->setAssetId(asset->getId());
   // The serial goes in as the new value; UnlinkAsset passes it as the old one. Without a session
   // the change is recorded under user 0 and is not audited.
   LogAssetChange(asset->getId(), nullptr, ASSET_OPERATION_LINK, nullptr, serial.isEmpty() ? nullptr : serial.cstr(),
                  (session != nullptr) ? session->getUserId() : 0, object->getId());
   PostLinkEvent(SYS_ASSET_LINK, *object, *asset, serial);
   if (session != nullptr)
      AuditLink(*asset, *object, serial, session);
}

void UnlinkAsset(Asset *asset, GenericClientSession *session)
{
   AssetLinkageGuard guard;
   uint32_t objectId = asset->getLinkedObjectId();
   if (objectId == 0)
      return;
   std::shared_ptr<NetObj> object = FindObjectById(objectId);
   // Read before setLinkedObject clears the link, since the log, event and audit entries below
   // still need it.
   String serial = asset->getLinkedComponentId();
   asset->setLinkedObject(0, nullptr);
   // With the object gone, only the asset's side is cleared and nothing is recorded or announced.
   if (object == nullptr)
      return;
   // A component link leaves the object's asset id untouched, so the id may belong to another
   // asset, which must keep its link.
   if (object->getAssetId() == asset->getId())
      object->setAssetId(0);
   LogAssetChange(asset->getId(), nullptr, ASSET_OPERATION_UNLINK, serial.isEmpty() ? nullptr : serial.cstr(), nullptr,
                  (session != nullptr) ? session->getUserId() : 0, objectId);
   PostLinkEvent(SYS_ASSET_UNLINK, *object, *asset, serial);
   if (session != nullptr)
      AuditUnlink(*asset, *object, serial, session);
}

std::unique_ptr<SharedObjectArray<NetObj>> GetComponentAssets(uint32_t objectId)
{
   return g_idxAssetById.getObjects(
       [objectId](NetObj *candidate)
       {
          // The cast relies on the index holding nothing but assets. The serial test leaves out
          // the asset linked with the object as a whole.
          auto asset = static_cast<Asset *>(candidate);
          return asset->getLinkedObjectId() == objectId && !asset->getLinkedComponentId().isEmpty();
       });
}

void UnlinkComponentAssets(NetObj *object)
{
   // The matches are collected first and unlinked afterwards, so the index is not being searched
   // while links change.
   std::unique_ptr<SharedObjectArray<NetObj>> assets = GetComponentAssets(object->getId());
   for (int i = 0; i < assets->size(); i++)
      UnlinkAsset(static_cast<Asset *>(assets->get(i)), nullptr);
}

void UnlinkAssetsOfDeletedObject(NetObj &object)
{
   // UnlinkAsset looks the object up by its id, so this has to run while that lookup still finds
   // the object if the events and log records are to be made.
   uint32_t assetId = object.getAssetId();
   if (assetId != 0)
   {
      std::shared_ptr<NetObj> asset = FindObjectById(assetId, OBJECT_ASSET);
      if (asset != nullptr)
         UnlinkAsset(static_cast<Asset *>(asset.get()), nullptr);
   }
   UnlinkComponentAssets(&object);
}

AssetResult UpdateAssetIdentification(Asset *asset, NetObj *object, const wchar_t *componentSerial, uint32_t userId)
{
   AssetLinkageGuard guard;
   String serialAttribute = GetAssetAttributeNameBySystemType(AMSystemType::SERIAL);
   String macAttribute = GetAssetAttributeNameBySystemType(AMSystemType::MAC_ADDRESS);
   // A serial given by the caller settles the matter: when no attribute is set up for serials the
   // call succeeds without a change, and the object's own serial and MAC address are not tried.
   if ((componentSerial != nullptr) && (*componentSerial != 0))
      return serialAttribute.isEmpty() ? AssetResult(RCC_SUCCESS, String()) : asset->setProperty(serialAttribute, componentSerial, userId);
   String serial = GetObjectSerialNumber(*object);
   // The serial number comes before the MAC address, which is used only if the serial or its
   // attribute is missing. With neither pair complete the result is success and the asset stays as
   // it is.
   if (!serialAttribute.isEmpty() && !serial.isEmpty())
      return asset->setProperty(serialAttribute, serial, userId);
   String macAddress = GetObjectMacAddressText(*object);
   if (!macAttribute.isEmpty() && !macAddress.isEmpty())
      return asset->setProperty(macAttribute, macAddress, userId);
   return {RCC_SUCCESS, String()};
}

std::shared_ptr<Asset> FindAssetByPropertyValue(const wchar_t *attribute, const wchar_t *value)
{
   // Gives the first asset the index search finds with that value, or null when there is none.
   std::shared_ptr<NetObj> asset =
       g_idxAssetById.find([attribute, value](NetObj *candidate) { return static_cast<Asset *>(candidate)->isSamePropertyValue(attribute, value); });
   return std::static_pointer_cast<Asset>(asset);
}
