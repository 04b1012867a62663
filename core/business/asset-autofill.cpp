// Autofill of an asset's properties from the object it describes: attributes of a system type
// take the object's (or the linked component's) vendor, model or primary IP address, and the
// other attributes run their autofill script with the linked object as the script's object.
#include "ovcore-business-asset.h"
#include "ovcore-business-asset-identification.h"
#include "ovcore-events-builder.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-script-objects-security.h"
#include "ovcore-script-objects-vm.h"

#include "asset-schema-internal.h"

#include <ovlog.h>
#include <ovrcc.h>
#include <ovsl-array.h>
#include <ovsl-errors.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>
#include <ovstrlist.h>

#include <memory>
#include <vector>

namespace
{
// One pending fill: a value found for a system type, or a VM ready to run
// the attribute's script.
struct AssetPropertyAutofillContext
{
   String name;
   AMDataType dataType;
   AMSystemType systemType;
   // Set only when the attribute is of type ENUM and has a script. Otherwise it is null, and
   // runAutofillScript does not set $enumValues.
   std::unique_ptr<StringList> enumValues;
   // Tells the two kinds of fill apart: with a VM the script runs and the value field stays empty,
   // without one the value field is written directly.
   std::unique_ptr<OVSL_VM> vm;
   String value;
};

// The value a system type takes from the object or the linked component;
// false when there is none to take.
bool FindSystemTypeValue(AMSystemType systemType, const NetObj &object, bool componentLink, const String &componentVendor,
                         const String &componentModel, String *value)
{
   // An asset linked to a component describes that part and not its host, so the host's vendor,
   // model and address are not used for it. An empty component text counts as no value, and the
   // stored property is then left alone.
   if (componentLink)
   {
      if ((systemType != AMSystemType::VENDOR) && (systemType != AMSystemType::MODEL))
         return false;
      *value = (systemType == AMSystemType::VENDOR) ? componentVendor : componentModel;
      return !value->isEmpty();
   }
   switch (systemType)
   {
   case AMSystemType::VENDOR:
      return GetObjectVendor(object, value);
   case AMSystemType::MODEL:
      return GetObjectModel(object, value);
   case AMSystemType::IP_ADDRESS:
   {
      // Only a node is asked for a primary address. For another class, or a node whose address is
      // not valid, no fill is queued, so an address stored earlier stays.
      if (object.getObjectClass() != OBJECT_NODE)
         return false;
      InetAddress address = object.getPrimaryIpAddress();
      if (!address.isValid())
         return false;
      *value = address.toString();
      return true;
   }
   default:
      return false;
   }
}

// Builds the VM that will run one attribute's script, bound to the linked object. Null means the
// VM could not be created; the error has then been reported, and the caller skips this attribute
// and goes on with the others.
std::unique_ptr<OVSL_VM> CreateAutofillVM(const Asset &asset, const AssetAttribute &attribute, const std::shared_ptr<NetObj> &object)
{
   ScriptVMHandle handle = CreateServerScriptVM(attribute.autofillProgram.get(), object, nullptr);
   if (!handle.isValid())
   {
      ovlog_debug_tag(ASSET_MANAGEMENT_TAG, 4, L"PrepareAssetPropertyAutofill(%ls [%u]): Script load failed", asset.getName(), asset.getId());
      ReportScriptError(L"Asset management", &asset, 0, L"Script load failed", L"AssetAttribute::%ls::autoFill", attribute.name.cstr());
      return nullptr;
   }
   // From here the VM is owned by the pointer that ends up in the context, so it lives until the
   // list of contexts in autoFillProperties is destroyed.
   std::unique_ptr<OVSL_VM> vm(handle.vm);
   // With this flag set the script gets a read-only context. Its result can still change the
   // property, because applyAutofillValue makes that write outside the script.
   if (IsServerFlagSet(AF_RESTRICT_SCRIPT_WRITES))
      vm->setSecurityContext(new OVSL_ReadOnlySecurityContext());
   return vm;
}

// Walks the schema and only collects work; no property is written here. The contexts come out in
// schema order, which is the order in which autoFillProperties applies them.
std::vector<AssetPropertyAutofillContext> PrepareAssetPropertyAutofill(const Asset &asset, const std::shared_ptr<NetObj> &object)
{
   String componentSerial = asset.getLinkedComponentId();
   bool componentLink = !componentSerial.isEmpty();
   String componentVendor, componentModel;
   // The result needs no check: for an object that is not a node, or with no reader registered,
   // both texts stay empty, and FindSystemTypeValue treats empty as nothing to take.
   if (componentLink)
      GetNodeComponentIdentification(*object, componentSerial, &componentVendor, &componentModel);

   std::vector<AssetPropertyAutofillContext> contexts;
   for (const AssetAttribute &attribute : GetAssetAttributes())
   {
      // A system type takes precedence over a script: such an attribute is done here even when no
      // value was found, so a script on it does not run.
      if (attribute.systemType != AMSystemType::NONE)
      {
         String value;
         if (FindSystemTypeValue(attribute.systemType, *object, componentLink, componentVendor, componentModel, &value))
            contexts.push_back({attribute.name, attribute.dataType, attribute.systemType, nullptr, nullptr, value});
         continue;
      }
      // Null for an attribute with no script text, and also when compiling its script gave no
      // program.
      if (attribute.autofillProgram == nullptr)
         continue;
      std::unique_ptr<OVSL_VM> vm = CreateAutofillVM(asset, attribute, object);
      if (vm == nullptr)
         continue;
      std::unique_ptr<StringList> enumValues;
      if (attribute.dataType == AMDataType::ENUM)
         enumValues = std::make_unique<StringList>(attribute.enumValues.keys());
      contexts.push_back({attribute.name, attribute.dataType, attribute.systemType, std::move(enumValues), std::move(vm), String()});
   }
   return contexts;
}
} // namespace

// Writes one value and tells the outcome to the debug log and the poller; a failed write also
// posts an event. Direct values and script results both pass through here.
void Asset::applyAutofillValue(const String &attribute, AMDataType dataType, NetObj *object, const String &value)
{
   // Read before the write, so that the failure event can name the value held before the attempt.
   std::shared_ptr<String> current = getProperty(attribute);
   AssetResult result = setProperty(attribute, value, 0);
   // The schema no longer knows this attribute, so there is nothing to fill, and neither a message
   // nor an event is produced.
   if (result.first == RCC_UNKNOWN_ATTRIBUTE)
      return;
   if (result.first != RCC_SUCCESS)
   {
      ovlog_debug_tag(ASSET_MANAGEMENT_TAG, 5,
                      L"Asset::autoFillProperties(%ls [%u]): automatic update of asset property \"%ls\" with value \"%ls\" failed (%ls)", name, id,
                      attribute.cstr(), value.cstr(), result.second.cstr());
      object->sendPollerMsg(L"\x7Fw   Automatic update of asset property \"%ls\" with value \"%ls\" failed (%ls)\r\n", attribute.cstr(),
                            value.cstr(), result.second.cstr());
      // The event carries both the old and the rejected value. A property that was not set is
      // reported as empty text, so currValue alone does not tell unset from empty.
      EventBuilder(SYS_ASSET_AUTO_UPDATE_FAILED, object->getId())
          .param(L"name", attribute)
          .param(L"displayName", GetAssetAttributeDisplayName(attribute))
          .param(L"dataType", static_cast<uint32_t>(dataType))
          .param(L"currValue", (current != nullptr) ? *current : String())
          .param(L"newValue", value)
          .param(L"reason", result.second)
          .post();
      return;
   }
   ovlog_debug_tag(ASSET_MANAGEMENT_TAG, 5, L"Asset::autoFillProperties(%ls [%u]): asset property \"%ls\" set to \"%ls\"", name, id,
                   attribute.cstr(), value.cstr());
   object->sendPollerMsg(L"   Asset property \"%ls\" set to \"%ls\"\r\n", attribute.cstr(), value.cstr());
}

// Runs one prepared VM and applies what the script returns. A null result means "keep the current
// value", so a script can decline to change anything without raising an error.
void Asset::runAutofillScript(OVSL_VM *vm, const String &attribute, AMDataType dataType, const StringList *enumValues, NetObj *object,
                              const StringMap &properties)
{
   vm->setGlobalVariable("$asset", createOVSLObject(vm));
   vm->setGlobalVariable("$name", vm->createValue(attribute.cstr()));
   const wchar_t *current = properties.get(attribute);
   // Taken from the snapshot made before the first fill, not read again. A property that is not
   // set gives the script a null value rather than an empty text.
   vm->setGlobalVariable("$value", (current != nullptr) ? vm->createValue(current) : vm->createValue());
   if (enumValues != nullptr)
      vm->setGlobalVariable("$enumValues", vm->createValue(new OVSL_Array(vm, *enumValues)));
   if (vm->run())
   {
      OVSL_Value *result = vm->getResult();
      if ((result != nullptr) && !result->isNull())
         applyAutofillValue(attribute, dataType, object, result->getValueAsCString());
      else
         ovlog_debug_tag(ASSET_MANAGEMENT_TAG, 6,
                         L"Asset::autoFillProperties(%ls [%u]): autofill script for attribute \"%ls\" returned null, no changes will be made", name,
                         id, attribute.cstr());
      return;
   }
   // An aborted script is noted in the debug log only, while other failures also go to
   // ReportScriptError.
   if (vm->getErrorCode() == OVSL_ERR_EXECUTION_ABORTED)
   {
      ovlog_debug_tag(ASSET_MANAGEMENT_TAG, 6, L"Asset::autoFillProperties(%ls [%u]): automatic update of asset property \"%ls\" aborted", name,
                      id, attribute.cstr());
      return;
   }
   // The error text can be null, and it is passed on to %ls formatting and to the report, so empty
   // text takes its place.
   const wchar_t *error = (vm->getErrorText() != nullptr) ? vm->getErrorText() : L"";
   ovlog_debug_tag(ASSET_MANAGEMENT_TAG, 6, L"Asset::autoFillProperties(%ls [%u]): automatic update of asset property \"%ls\" failed (%ls)", name,
                   id, attribute.cstr(), error);
   ReportScriptError(L"Asset management", this, 0, error, L"AssetAttribute::%ls::autoFill", attribute.cstr());
}

// Needs the link to be in place already, because the values come from the linked object. The
// shared pointer held here keeps that object alive while the fills use it through a raw pointer.
void Asset::autoFillProperties()
{
   ovlog_debug_tag(ASSET_MANAGEMENT_TAG, 6, L"Asset::autoFillProperties(%ls [%u]): start asset auto fill", name, id);
   uint32_t linkedObjectId = getLinkedObjectId();
   std::shared_ptr<NetObj> object = FindObjectById(linkedObjectId);
   if (object == nullptr)
   {
      ovlog_debug_tag(ASSET_MANAGEMENT_TAG, 6, L"Asset::autoFillProperties(%ls [%u]): asset auto fill aborted - linked object [%u] not found",
                      name, id, linkedObjectId);
      return;
   }
   std::vector<AssetPropertyAutofillContext> contexts = PrepareAssetPropertyAutofill(*this, object);
   StringMap properties = getProperties();
   for (AssetPropertyAutofillContext &context : contexts)
   {
      if (context.vm != nullptr)
      {
         runAutofillScript(context.vm.get(), context.name, context.dataType, context.enumValues.get(), object.get(), properties);
         continue;
      }
      // Read at the moment of the fill and not from the snapshot, so a value set in the meantime
      // is respected.
      std::shared_ptr<String> current = getProperty(context.name);
      // Vendor and model only fill a gap: a stored model "A" stays even if the object now reports
      // "B". The address follows the object, so a stored one is overwritten on each run that finds
      // a valid address.
      if ((current == nullptr) || current->isEmpty() || (context.systemType == AMSystemType::IP_ADDRESS))
         applyAutofillValue(context.name, context.dataType, object.get(), context.value);
   }
   ovlog_debug_tag(ASSET_MANAGEMENT_TAG, 6, L"Asset::autoFillProperties(%ls [%u]): asset auto fill completed", name, id);
}
