// Linking an asset to an object or to a hardware component of a node, and
// unlinking it: the user needs modify access to both sides of the link and
// to what either side is linked with now.
#include "ovcore-business-asset.h"
#include "ovcore-business-assets.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-binding.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-sessions.h"

#include "asset-request-reply.h"
#include "stored-object-change.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <memory>

namespace
{
// Serial numbers of node components are kept up to 63 characters.
constexpr size_t COMPONENT_SERIAL_SIZE = 64;

bool MayModify(const ClientSession &session, const std::shared_ptr<NetObj> &object)
{
   return (object == nullptr) || object->checkAccessRights(session.getUserId(), OBJECT_ACCESS_MODIFY);
}

// The result code for a component target: RCC_SUCCESS when the node has it.
uint32_t CheckComponentTarget(ClientSession &session, const OVCPMessage &request, const NetObj &target, const wchar_t *serial)
{
   auto node = dynamic_cast<const Node *>(&target);
   if (node == nullptr)
   {
      session.sendResult(request.getId(), RCC_INCOMPATIBLE_OPERATION);
      return RCC_INCOMPATIBLE_OPERATION;
   }
   if (!node->getComponentIdentification(serial, nullptr, nullptr))
   {
      SendAssetResult(session, request, RCC_INVALID_ARGUMENT,
                         String(L"Component with serial number ") + serial + L" not found in node inventory");
      return RCC_INVALID_ARGUMENT;
   }
   return RCC_SUCCESS;
}

// False when the identification was refused and the refusal sent.
bool IdentifyAndLink(ClientSession &session, const OVCPMessage &request, Asset *asset, NetObj *target, const wchar_t *serial)
{
   AssetResult result = UpdateAssetIdentification(asset, target, serial, session.getUserId());
   if (result.first != RCC_SUCCESS)
   {
      SendAssetResult(session, request, result.first, result.second);
      return false;
   }
   LinkAsset(asset, target, serial, &session);
   asset->autoFillProperties();
   return true;
}
} // namespace

void ClientSession::linkAsset(const OVCPMessage &request)
{
   std::shared_ptr<NetObj> asset = FindObjectById(request.getFieldAsUInt32(VID_ASSET_ID), OBJECT_ASSET);
   std::shared_ptr<NetObj> target = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
   if ((asset == nullptr) || (target == nullptr))
   {
      sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   wchar_t serial[COMPONENT_SERIAL_SIZE];
   request.getFieldAsString(VID_SERIAL_NUMBER, serial, COMPONENT_SERIAL_SIZE);
   auto typedAsset = static_cast<Asset *>(asset.get());

   // A link to an object deleted since is stale: LinkAsset clears it
   // without records, so it needs no right.
   uint32_t currentId = typedAsset->getLinkedObjectId();
   std::shared_ptr<NetObj> current = (currentId != 0) ? FindObjectById(currentId) : nullptr;
   std::shared_ptr<NetObj> previousAsset =
       ((serial[0] == 0) && (target->getAssetId() != 0)) ? FindObjectById(target->getAssetId(), OBJECT_ASSET) : nullptr;

   bool assetAllowed = MayModify(*this, asset);
   bool targetAllowed = MayModify(*this, target);
   bool currentAllowed = MayModify(*this, current);
   if (!assetAllowed || !targetAllowed || !currentAllowed || !MayModify(*this, previousAsset))
   {
      writeAuditLog(L"OBJECTS", false, asset->getId(), L"Access denied on linking this asset to object \"%ls\" [%u]", target->getName(),
                    target->getId());
      writeAuditLog(L"OBJECTS", false, target->getId(), L"Access denied on linking this object to asset \"%ls\" [%u]", asset->getName(),
                    asset->getId());
      if (current != nullptr)
         writeAuditLog(L"OBJECTS", false, current->getId(), L"Access denied on unlinking this object from asset \"%ls\" [%u]",
                       asset->getName(), asset->getId());
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }

   bool linked;
   if (serial[0] != 0)
   {
      if (CheckComponentTarget(*this, request, *target, serial) != RCC_SUCCESS)
         return;
      linked = IdentifyAndLink(*this, request, typedAsset, target.get(), serial);
   }
   else if (!IsValidAssetLinkTargetClass(target->getObjectClass()))
   {
      sendResult(request.getId(), RCC_INCOMPATIBLE_OPERATION);
      return;
   }
   else if (request.getFieldAsBoolean(VID_UPDATE_IDENTIFICATION))
   {
      linked = IdentifyAndLink(*this, request, typedAsset, target.get(), nullptr);
   }
   else
   {
      LinkAsset(typedAsset, target.get(), nullptr, this);
      linked = true;
   }
   // The link may have undone the asset's link to another object and the
   // target's to another asset.
   if (linked)
      sendResult(request.getId(), StoredChangeResult(asset, {target, current, previousAsset}));
}

void ClientSession::unlinkAsset(const OVCPMessage &request)
{
   std::shared_ptr<NetObj> asset = FindObjectById(request.getFieldAsUInt32(VID_ASSET_ID), OBJECT_ASSET);
   if (asset == nullptr)
   {
      sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return;
   }
   auto typedAsset = static_cast<Asset *>(asset.get());
   uint32_t linkedId = typedAsset->getLinkedObjectId();
   if (linkedId == 0)
   {
      sendResult(request.getId(), RCC_SUCCESS);
      return;
   }
   // Null when the linked object was deleted: UnlinkAsset then clears the
   // stale link without records.
   std::shared_ptr<NetObj> linked = FindObjectById(linkedId);
   if (!MayModify(*this, asset) || !MayModify(*this, linked))
   {
      writeAuditLog(L"OBJECTS", false, asset->getId(), L"Access denied on unlinking this asset from object \"%ls\" [%u]",
                    (linked != nullptr) ? linked->getName() : L"", linkedId);
      if (linked != nullptr)
         writeAuditLog(L"OBJECTS", false, linked->getId(), L"Access denied on unlinking this object from asset \"%ls\" [%u]",
                       asset->getName(), asset->getId());
      sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   UnlinkAsset(typedAsset, this);
   sendResult(request.getId(), StoredChangeResult(asset, {linked}));
}
