// The asset management requests: the attribute schema read and changed
// with the asset management right, asset properties set and deleted, and
// the asset's modify access. Links are in asset-link-requests.cpp.
#include "ovcore-business-asset-schema-messages.h"
#include "ovcore-business-asset.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"
#include "asset-request-reply.h"
#include "system-right-gate.h"
#include "stored-object-change.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovheap.h>
#include <ovrcc.h>

#include <jansson.h>

#include <memory>

namespace
{
json_t *JsonOrNull(const std::optional<AssetAttribute> &attribute)
{
   return attribute.has_value() ? AssetAttributeToJson(*attribute) : nullptr;
}

void AuditSchemaChange(ClientSession &session, const AssetSchemaChange &change, const wchar_t *format)
{
   json_t *oldValue = JsonOrNull(change.before);
   json_t *newValue = JsonOrNull(change.after);
   session.writeAuditLogWithValues(L"SYSCFG", true, 0, oldValue, newValue, format, change.name.cstr());
   json_decref(oldValue);
   json_decref(newValue);
}

std::shared_ptr<Asset> AsAsset(const std::shared_ptr<NetObj> &object)
{
   return (object != nullptr) && (object->getObjectClass() == OBJECT_ASSET) ? std::static_pointer_cast<Asset>(object) : nullptr;
}
} // namespace

void SendAssetResult(ClientSession &session, const OVCPMessage &request, uint32_t rcc, const String &reason)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   if (!reason.isEmpty())
      response.setField(VID_ERROR_TEXT, reason);
   response.setField(VID_RCC, rcc);
   session.sendMessage(response);
}

void ClientSession::getAssetManagementSchema(const OVCPMessage &request)
{
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   FillAssetManagementSchemaMessage(&response);
   response.setField(VID_RCC, RCC_SUCCESS);
   sendMessage(response);
}

// One schema change under the asset management right, audited when it
// succeeds; the schema's notifier tells the clients.
static void ChangeAssetSchema(ClientSession &session, const OVCPMessage &request, const wchar_t *refusal,
                              AssetSchemaChange (*change)(const OVCPMessage &), const wchar_t *auditFormat)
{
   if (!HoldsSystemRightOrRefuse(session, request, SYSTEM_ACCESS_ASSET_MANAGEMENT, refusal))
      return;
   AssetSchemaChange result = change(request);
   if (result.rcc == RCC_SUCCESS)
      AuditSchemaChange(session, result, auditFormat);
   session.sendResult(request.getId(), result.rcc);
}

void ClientSession::createAssetAttribute(const OVCPMessage &request)
{
   ChangeAssetSchema(*this, request, L"Access denied on creating asset attribute", CreateAssetAttribute,
                     L"Asset management attribute \"%ls\" created");
}

void ClientSession::updateAssetAttribute(const OVCPMessage &request)
{
   ChangeAssetSchema(*this, request, L"Access denied on updating asset attribute", UpdateAssetAttribute, L"Asset attribute \"%ls\" updated");
}

void ClientSession::deleteAssetAttribute(const OVCPMessage &request)
{
   ChangeAssetSchema(*this, request, L"Access denied on deleting asset attribute", DeleteAssetAttribute, L"Asset attribute \"%ls\" deleted");
}

// The asset of a property request, or null after the refusal: modify
// access is checked (and a refusal audited) before the class.
static std::shared_ptr<Asset> PropertyRequestAsset(ClientSession &session, const OVCPMessage &request, const String &name,
                                                   const wchar_t *refusalFormat)
{
   std::shared_ptr<NetObj> object = FindObjectById(request.getFieldAsUInt32(VID_OBJECT_ID));
   if (object == nullptr)
   {
      session.sendResult(request.getId(), RCC_INVALID_OBJECT_ID);
      return nullptr;
   }
   if (!object->checkAccessRights(session.getUserId(), OBJECT_ACCESS_MODIFY))
   {
      session.writeAuditLog(L"OBJECTS", false, object->getId(), refusalFormat, name.cstr());
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return nullptr;
   }
   std::shared_ptr<Asset> asset = AsAsset(object);
   if (asset == nullptr)
      session.sendResult(request.getId(), RCC_INCOMPATIBLE_OPERATION);
   return asset;
}

static String RequestText(const OVCPMessage &request, uint32_t fieldId)
{
   wchar_t *text = request.getFieldAsString(fieldId);
   String result((text != nullptr) ? text : L"");
   MemFree(text);
   return result;
}

void ClientSession::setAssetProperty(const OVCPMessage &request)
{
   String name = RequestText(request, VID_NAME);
   std::shared_ptr<Asset> asset = PropertyRequestAsset(*this, request, name, L"Access denied on setting asset property %ls");
   if (asset == nullptr)
      return;
   json_t *oldValue = asset->toJson(0);
   AssetResult result = asset->setProperty(name, RequestText(request, VID_VALUE), getUserId());
   if (result.first == RCC_SUCCESS)
   {
      json_t *newValue = asset->toJson(0);
      writeAuditLogWithValues(L"OBJECTS", true, asset->getId(), oldValue, newValue, L"Asset property %ls changed", name.cstr());
      json_decref(newValue);
      result.first = StoredChangeResult(asset);
   }
   json_decref(oldValue);
   SendAssetResult(*this, request, result.first, result.second);
}

void ClientSession::deleteAssetProperty(const OVCPMessage &request)
{
   String name = RequestText(request, VID_NAME);
   std::shared_ptr<Asset> asset = PropertyRequestAsset(*this, request, name, L"Access denied on deleting asset property %ls");
   if (asset == nullptr)
      return;
   json_t *oldValue = asset->toJson(0);
   uint32_t rcc = asset->deleteProperty(name, getUserId());
   if (rcc == RCC_SUCCESS)
   {
      json_t *newValue = asset->toJson(0);
      writeAuditLogWithValues(L"OBJECTS", true, asset->getId(), oldValue, newValue, L"Asset property %ls deleted", name.cstr());
      json_decref(newValue);
      rcc = StoredChangeResult(asset);
   }
   json_decref(oldValue);
   SendAssetResult(*this, request, rcc, (rcc == RCC_ASSET_PROPERTY_MANDATORY) ? String(L"Attribute is mandatory") : String());
}
