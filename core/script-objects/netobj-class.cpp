// The script class "NetObj", the base of every object's class: its method table, the attributes
// every monitored object has, then the object's custom attribute of the name, and its JSON form.
#include "netobj-methods.h"

#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-categories.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-script-objects-object-alarms.h"

#include <ovsl-array.h>
#include <ovsl-netclasses.h>

OVSL_NetObjClass g_ovslNetObjClass;

namespace
{
using Object = std::shared_ptr<NetObj>;

OVSL_Value *TextValue(OVSL_VM *vm, const SharedString &text)
{
   return vm->createValue(text.cstr());
}

OVSL_Value *TextOrNull(OVSL_VM *vm, const wchar_t *text)
{
   return ((text != nullptr) && (*text != 0)) ? vm->createValue(text) : vm->createValue();
}

// The object of the class with the ID that the script may read, else null.
std::shared_ptr<NetObj> ReadableObject(uint32_t id, int objectClass, OVSL_VM *vm)
{
   if (id == 0)
      return nullptr;
   std::shared_ptr<NetObj> object = FindObjectById(id, objectClass);
   return ((object != nullptr) && vm->validateAccess(0, OBJECT_ACCESS_READ, object.get())) ? object : nullptr;
}

OVSL_Value *ScriptObjectOrNull(const std::shared_ptr<NetObj> &object, OVSL_VM *vm)
{
   return (object != nullptr) ? object->createOVSLObject(vm) : vm->createValue();
}

// The asset's own script object answers for its properties.
OVSL_Value *AssetProperties(const std::shared_ptr<NetObj> &asset, OVSL_VM *vm)
{
   OVSL_Value *assetValue = asset->createOVSLObject(vm);
   OVSL_Object *assetObject = assetValue->getValueAsObject();
   OVSL_Value *properties = (assetObject != nullptr) ? assetObject->getClass()->getAttr(assetObject, "properties") : nullptr;
   vm->releaseValue(assetValue);
   return (properties != nullptr) ? properties : vm->createValue();
}

OVSL_Value *ZoneProxy(const Object &o, bool backup, OVSL_VM *vm)
{
   return ScriptObjectOrNull(ReadableObject(o->getAssignedZoneProxyId(backup), OBJECT_NODE, vm), vm);
}

OVSL_Value *AddressPart(const Object &o, const String &(PostalAddress::*part)() const, OVSL_VM *vm)
{
   return vm->createValue((o->getPostalAddress().*part)().cstr());
}

// Alarms are shown only to those who may view the object's alarms.
OVSL_Value *Alarms(const Object &o, OVSL_VM *vm)
{
   if (!IsAllowed(vm, OBJECT_ACCESS_READ_ALARMS, *o))
      return vm->createValue();
   return GetObjectAlarmsForOVSL(vm, o->getId());
}

// Each event source of the subtree counts once, however many paths reach it.
OVSL_Value *AlarmStats(const Object &o, OVSL_VM *vm)
{
   if (!IsAllowed(vm, OBJECT_ACCESS_READ_ALARMS, *o))
      return vm->createValue();
   uint32_t sums[5] = {0, 0, 0, 0, 0};
   AddObjectAlarmCounts(o->getId(), sums);
   std::unique_ptr<SharedObjectArray<NetObj>> below(o->getAllChildren(true));
   for (const std::shared_ptr<NetObj> &child : *below)
      AddObjectAlarmCounts(child->getId(), sums);
   auto array = new OVSL_Array(vm);
   for (uint32_t sum : sums)
      array->append(vm->createValue(static_cast<int32_t>(sum)));
   return vm->createValue(array);
}

OVSL_Value *Category(const Object &o, OVSL_VM *vm)
{
   uint32_t id = o->getCategoryId();
   std::shared_ptr<ObjectCategory> category = (id != 0) ? GetObjectCategory(id) : nullptr;
   return (category != nullptr) ? vm->createValue(category->name) : vm->createValue();
}

OVSL_Value *TimeZoneRuleText(const Object &o, OVSL_VM *vm)
{
   TimeZoneRule rule;
   return o->getTimeZoneRule(&rule) ? vm->createValue(rule.getText()) : vm->createValue();
}

const OVSL_AttributeReader<Object> s_netObjAttributes[] = {
    {"aiHint", [](const Object &o, OVSL_VM *vm) { return TextValue(vm, o->getAIHint()); }},
    {"alarms", Alarms},
    {"alarmStats", AlarmStats},
    {"alias", [](const Object &o, OVSL_VM *vm) { return TextValue(vm, o->getAlias()); }},
    {"asset", [](const Object &o, OVSL_VM *vm) { return ScriptObjectOrNull(ReadableObject(o->getAssetId(), OBJECT_ASSET, vm), vm); }},
    {"assetId", [](const Object &o, OVSL_VM *vm) { return vm->createValue(o->getAssetId()); }},
    {"assetProperties",
     [](const Object &o, OVSL_VM *vm)
     {
        std::shared_ptr<NetObj> asset = ReadableObject(o->getAssetId(), OBJECT_ASSET, vm);
        return (asset != nullptr) ? AssetProperties(asset, vm) : vm->createValue();
     }},
    {"backupZoneProxy", [](const Object &o, OVSL_VM *vm) { return ZoneProxy(o, true, vm); }},
    {"backupZoneProxyId", [](const Object &o, OVSL_VM *vm) { return vm->createValue(o->getAssignedZoneProxyId(true)); }},
    {"category", Category},
    {"categoryId", [](const Object &o, OVSL_VM *vm) { return vm->createValue(o->getCategoryId()); }},
    {"children", [](const Object &o, OVSL_VM *vm) { return o->getChildrenForOVSL(vm); }},
    {"city", [](const Object &o, OVSL_VM *vm) { return AddressPart(o, &PostalAddress::getCity, vm); }},
    {"comments", [](const Object &o, OVSL_VM *vm) { return TextValue(vm, o->getComments()); }},
    {"country", [](const Object &o, OVSL_VM *vm) { return AddressPart(o, &PostalAddress::getCountry, vm); }},
    {"creationTime", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int64_t>(o->getCreationTime())); }},
    {"customAttributes", [](const Object &o, OVSL_VM *vm) { return o->getCustomAttributesForOVSL(vm); }},
    {"district", [](const Object &o, OVSL_VM *vm) { return AddressPart(o, &PostalAddress::getDistrict, vm); }},
    {"geolocation", [](const Object &o, OVSL_VM *vm) { return OVSL_GeoLocationClass::createObject(vm, o->getGeoLocation()); }},
    {"guid", [](const Object &o, OVSL_VM *vm) { return vm->createValue(o->getGuid().toString().cstr()); }},
    {"id", [](const Object &o, OVSL_VM *vm) { return vm->createValue(o->getId()); }},
    {"ipAddr", [](const Object &o, OVSL_VM *vm) { return vm->createValue(o->getPrimaryIpAddress().toString().cstr()); }},
    {"ipAddress", [](const Object &o, OVSL_VM *vm) { return OVSL_InetAddressClass::createObject(vm, o->getPrimaryIpAddress()); }},
    {"isInMaintenanceMode", [](const Object &o, OVSL_VM *vm) { return vm->createValue(o->isInMaintenanceMode()); }},
    {"isMaintenanceScheduled", [](const Object &o, OVSL_VM *vm) { return vm->createValue(o->isMaintenanceScheduled()); }},
    {"maintenanceInitiator", [](const Object &o, OVSL_VM *vm) { return vm->createValue(o->getMaintenanceInitiator()); }},
    {"mapImage", [](const Object &o, OVSL_VM *vm) { return vm->createValue(o->getMapImage().toString().cstr()); }},
    {"name", [](const Object &o, OVSL_VM *vm) { return vm->createValue(o->getName()); }},
    {"nameOnMap", [](const Object &o, OVSL_VM *vm) { return TextValue(vm, o->getNameOnMap()); }},
    {"parents", [](const Object &o, OVSL_VM *vm) { return o->getParentsForOVSL(vm); }},
    {"postcode", [](const Object &o, OVSL_VM *vm) { return AddressPart(o, &PostalAddress::getPostcode, vm); }},
    {"primaryZoneProxy", [](const Object &o, OVSL_VM *vm) { return ZoneProxy(o, false, vm); }},
    {"primaryZoneProxyId", [](const Object &o, OVSL_VM *vm) { return vm->createValue(o->getAssignedZoneProxyId(false)); }},
    {"region", [](const Object &o, OVSL_VM *vm) { return AddressPart(o, &PostalAddress::getRegion, vm); }},
    {"responsibleUsers", [](const Object &o, OVSL_VM *vm) { return ResponsibleUsersForOVSL(*o, nullptr, vm); }},
    {"state", [](const Object &o, OVSL_VM *vm) { return vm->createValue(o->getState()); }},
    {"status", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(o->getStatus())); }},
    {"streetAddress", [](const Object &o, OVSL_VM *vm) { return AddressPart(o, &PostalAddress::getStreetAddress, vm); }},
    {"timeZone", [](const Object &o, OVSL_VM *vm) { return TextOrNull(vm, o->getTimeZone().cstr()); }},
    {"timeZoneRule", TimeZoneRuleText},
    {"type", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(o->getObjectClass())); }},
};
} // namespace

OVSL_NetObjClass::OVSL_NetObjClass()
{
   setName(L"NetObj");
   for (NetObjMethodGroup group : {NetObjRelationMethods(), NetObjPollMethods(), NetObjCustomAttributeMethods(), NetObjPropertyMethods(),
                                   NetObjStatusMethods(), NetObjManagementMethods()})
      AddMethods(m_methods, group);
}

// The common attributes come first and the custom attributes last, so a derived class's getter,
// which asks this one first, is hidden by a custom attribute of the same name.
OVSL_Value *OVSL_NetObjClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = getTableAttribute(object, name, s_netObjAttributes);
   if ((value != nullptr) || (name.value[0] == '?') || (object->getData() == nullptr))
      return value;
   return objectOf(object)->getCustomAttributeForOVSL(object->vm(), name.value);
}

json_t *OVSL_NetObjClass::toJson(OVSL_Object *object, int depth)
{
   return objectOf(object)->toJson(0x02);
}

void OVSL_NetObjClass::onObjectDelete(OVSL_Object *object)
{
   delete static_cast<std::shared_ptr<NetObj> *>(object->getData());
}

void OVSL_NetObjClass::moveTo(OVSL_Object *object, std::shared_ptr<NetObj> &&target)
{
   *static_cast<std::shared_ptr<NetObj> *>(object->getData()) = std::move(target);
}

const std::shared_ptr<NetObj> &OVSL_NetObjClass::objectOf(const OVSL_Object *object)
{
   return *static_cast<const std::shared_ptr<NetObj> *>(object->getData());
}

int MonitoredObjectArgument(OVSL_Value *value, std::shared_ptr<NetObj> *object)
{
   return MonitoredObjectArgument(value, g_ovslNetObjClass.getName(), object);
}

int MonitoredObjectAndTextArguments(OVSL_Value **argv, std::shared_ptr<NetObj> *object)
{
   if (!argv[0]->isObject())
      return OVSL_ERR_NOT_OBJECT;
   if (!argv[1]->isString())
      return OVSL_ERR_NOT_STRING;
   return MonitoredObjectArgument(argv[0], object);
}

int MonitoredObjectArgument(OVSL_Value *value, const wchar_t *className, std::shared_ptr<NetObj> *object)
{
   if (!value->isObject())
      return OVSL_ERR_NOT_OBJECT;
   OVSL_Object *scriptObject = value->getValueAsObject();
   if (!scriptObject->getClass()->isInstanceOf(className))
      return OVSL_ERR_BAD_CLASS;
   *object = OVSL_NetObjClass::objectOf(scriptObject);
   return OVSL_ERR_SUCCESS;
}

bool IsContainerClass(const NetObj &object)
{
   switch (object.getObjectClass())
   {
   case OBJECT_CONTAINER:
   case OBJECT_SERVICEROOT:
   case OBJECT_COLLECTOR:
   case OBJECT_FACILITY:
   case OBJECT_POWERDOMAIN:
   case OBJECT_COOLINGZONE:
      return true;
   default:
      return false;
   }
}
