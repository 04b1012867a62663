// Autofill of an asset's properties from the object it describes. So far
// only the values of system types fill properties: the schema has no
// autofill scripts yet, nodes, access points and mobile devices know no
// vendor or model, and a component link takes nothing from the node's
// hardware inventory, so the primary IP address of a linked node is the one
// value found.
#include "ovcore-business-asset.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"

#include "ovcore-events-builder.h"

#include <ovlog.h>
#include <ovrcc.h>

#include <vector>

static const wchar_t *const AUTOFILL_TAG = L"am";

namespace
{
struct AutofillValue
{
   String name;
   AMDataType dataType;
   AMSystemType systemType;
   String value;
};

bool FindObjectValue(AMSystemType systemType, const NetObj &object, String *value)
{
   if ((systemType != AMSystemType::IP_ADDRESS) || (object.getObjectClass() != OBJECT_NODE))
      return false;
   InetAddress address = object.getPrimaryIpAddress();
   if (!address.isValid())
      return false;
   *value = address.toString();
   return true;
}

std::vector<AutofillValue> PrepareAssetPropertyAutofill(bool componentLink, const NetObj &object)
{
   std::vector<AutofillValue> values;
   for (const AssetAttribute &attribute : GetAssetAttributes())
   {
      String value;
      if ((attribute.systemType != AMSystemType::NONE) && !componentLink && FindObjectValue(attribute.systemType, object, &value))
         values.push_back({attribute.name, attribute.dataType, attribute.systemType, value});
   }
   return values;
}

void PostAutofillFailure(const NetObj &object, const AutofillValue &fill, const String &currentValue, const String &reason)
{
   EventBuilder(SYS_ASSET_AUTO_UPDATE_FAILED, object.getId())
       .param(L"name", fill.name)
       .param(L"displayName", fill.name)
       .param(L"dataType", static_cast<uint32_t>(fill.dataType))
       .param(L"currValue", currentValue)
       .param(L"newValue", fill.value)
       .param(L"reason", reason)
       .post();
}
} // namespace

void Asset::autoFillProperties()
{
   ovlog_debug_tag(AUTOFILL_TAG, 6, L"Asset::autoFillProperties(%ls [%u]): start asset auto fill", name, id);
   uint32_t linkedObjectId = getLinkedObjectId();
   std::shared_ptr<NetObj> object = FindObjectById(linkedObjectId);
   if (object == nullptr)
   {
      ovlog_debug_tag(AUTOFILL_TAG, 6, L"Asset::autoFillProperties(%ls [%u]): asset auto fill aborted - linked object [%u] not found", name,
                      id, linkedObjectId);
      return;
   }
   for (const AutofillValue &fill : PrepareAssetPropertyAutofill(!getLinkedComponentId().isEmpty(), *object))
   {
      std::shared_ptr<String> current = getProperty(fill.name);
      if ((current != nullptr) && !current->isEmpty() && (fill.systemType != AMSystemType::IP_ADDRESS))
         continue;
      AssetResult result = setProperty(fill.name, fill.value, 0);
      if (result.first == RCC_UNKNOWN_ATTRIBUTE)
         continue;
      if (result.first != RCC_SUCCESS)
      {
         ovlog_debug_tag(AUTOFILL_TAG, 5,
                         L"Asset::autoFillProperties(%ls [%u]): automatic update of asset property \"%ls\" with value \"%ls\" failed (%ls)",
                         name, id, fill.name.cstr(), fill.value.cstr(), result.second.cstr());
         object->sendPollerMsg(L"\x7Fw   Automatic update of asset property \"%ls\" with value \"%ls\" failed (%ls)\r\n", fill.name.cstr(),
                               fill.value.cstr(), result.second.cstr());
         PostAutofillFailure(*object, fill, (current != nullptr) ? *current : String(), result.second);
         continue;
      }
      ovlog_debug_tag(AUTOFILL_TAG, 5, L"Asset::autoFillProperties(%ls [%u]): asset property \"%ls\" set to \"%ls\"", name, id,
                      fill.name.cstr(), fill.value.cstr());
      object->sendPollerMsg(L"   Asset property \"%ls\" set to \"%ls\"\r\n", fill.name.cstr(), fill.value.cstr());
   }
   ovlog_debug_tag(AUTOFILL_TAG, 6, L"Asset::autoFillProperties(%ls [%u]): asset auto fill completed", name, id);
}
