// Asset attribute definitions in client messages, and the schema changed from client requests:
// create, update and delete.
#include "ovcore-business-asset-schema-messages.h"

#include "business-service-internal.h"

#include <ovcp-fields.h>
#include <ovcp.h>

#include <vector>

namespace
{
// Including the terminator, as the name column holds it.
constexpr size_t ATTRIBUTE_NAME_SIZE = 64;
// Attributes in a list lie 256 field ids apart, so the third block starts at the base plus 512.
// Inside a block the single fields use offsets 0 to 10 and the enum values run from 11 upwards.
constexpr uint32_t ATTRIBUTE_FIELD_SPAN = 256;

String RequestedName(const OVCPMessage &request)
{
   // The buffer has room for 63 characters and the terminator, the same limit the name column
   // sets.
   wchar_t name[ATTRIBUTE_NAME_SIZE];
   return String(request.getFieldAsString(VID_NAME, name, ATTRIBUTE_NAME_SIZE));
}

// Everything but the name, which a request never changes.
void ReadDefinition(const OVCPMessage &request, AssetAttribute *attribute)
{
   attribute->displayName = MessageFieldText(request, VID_DISPLAY_NAME);
   attribute->dataType = static_cast<AMDataType>(request.getFieldAsUInt32(VID_AM_DATA_TYPE));
   attribute->isMandatory = request.getFieldAsBoolean(VID_AM_MANDATORY);
   attribute->isUnique = request.getFieldAsBoolean(VID_AM_UNIQUE);
   attribute->isHidden = request.getFieldAsBoolean(VID_IS_SYSTEM);
   // The script goes through SetAssetAttributeScript instead of a plain assignment, as it does
   // when a row is read from the database, so both sources set up the script in the same way.
   SetAssetAttributeScript(attribute, MessageFieldText(request, VID_SCRIPT));
   attribute->rangeMin = request.getFieldAsInt32(VID_AM_RANGE_MIN);
   attribute->rangeMax = request.getFieldAsInt32(VID_AM_RANGE_MAX);
   attribute->systemType = static_cast<AMSystemType>(request.getFieldAsUInt32(VID_AM_SYSTEM_TYPE));
   // Values are only added by the next call, so without this a value missing from the request
   // would survive in an attribute that already has some.
   attribute->enumValues.clear();
   attribute->enumValues.addAllFromMessage(request, VID_AM_ENUM_MAP_BASE, VID_AM_ENUM_MAP_SIZE);
}
} // namespace

// The offsets are the message layout itself: moving one changes what a reader of the message finds
// there. A new single field can't simply take the next offset, because the enum values follow the
// last one.
void FillAssetAttributeMessage(const AssetAttribute &attribute, OVCPMessage *msg, uint32_t baseId)
{
   msg->setField(baseId, attribute.name);
   msg->setField(baseId + 1, attribute.displayName);
   msg->setField(baseId + 2, static_cast<uint32_t>(attribute.dataType));
   msg->setField(baseId + 3, static_cast<int16_t>(attribute.isMandatory ? 1 : 0));
   msg->setField(baseId + 4, static_cast<int16_t>(attribute.isUnique ? 1 : 0));
   msg->setField(baseId + 5, static_cast<int16_t>(attribute.isHidden ? 1 : 0));
   msg->setField(baseId + 6, attribute.autofillScript);
   msg->setField(baseId + 7, attribute.rangeMin);
   msg->setField(baseId + 8, attribute.rangeMax);
   msg->setField(baseId + 9, static_cast<uint32_t>(attribute.systemType));
   // The entries come last because their number varies. With a baseId of 1000 the count goes to
   // 1010 and the first entry starts at 1011.
   attribute.enumValues.fillMessage(msg, baseId + 11, baseId + 10);
}

void FillAssetManagementSchemaMessage(OVCPMessage *msg)
{
   // Working on a copy means the schema lock is not held while the message is built, and the count
   // set at the end agrees with the blocks written.
   std::vector<AssetAttribute> attributes = GetAssetAttributes();
   uint32_t fieldId = VID_AM_ATTRIBUTES_BASE;
   for (const AssetAttribute &attribute : attributes)
   {
      FillAssetAttributeMessage(attribute, msg, fieldId);
      fieldId += ATTRIBUTE_FIELD_SPAN;
   }
   msg->setField(VID_AM_ATTRIBUTE_COUNT, static_cast<uint32_t>(attributes.size()));
}

AssetSchemaChange CreateAssetAttribute(const OVCPMessage &request)
{
   AssetAttribute attribute;
   attribute.name = RequestedName(request);
   // With an invalid name the rest of the request is not read; AddAssetAttribute gets the bare
   // name and supplies the result.
   if (!IsValidAssetAttributeName(attribute.name.cstr()))
      return AddAssetAttribute(attribute);
   ReadDefinition(request, &attribute);
   return AddAssetAttribute(attribute);
}

AssetSchemaChange UpdateAssetAttribute(const OVCPMessage &request)
{
   // The lambda refers to the request and does not copy it, so it has to run before this call
   // returns.
   return ChangeAssetAttribute(RequestedName(request), [&request](AssetAttribute *attribute) { ReadDefinition(request, attribute); });
}

AssetSchemaChange DeleteAssetAttribute(const OVCPMessage &request)
{
   return RemoveAssetAttribute(RequestedName(request));
}
