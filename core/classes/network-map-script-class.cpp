// What scripts see of a network map: the script class "NetworkMap", whose
// values are snapshots of the map's settings, and the map's own script
// objects.
#include "ovcore-classes-networkmap-script.h"
#include "ovcore-classes-networkmap.h"
#include "ovcore-objects-lookup.h"

#include <ovsl-array.h>
#include <ovsl-vm.h>

OVSL_NetworkMapClass g_ovslNetworkMapClass;

namespace
{
using Object = std::shared_ptr<NetObj>;

const NetworkMap &ScriptMap(const Object &o)
{
   return static_cast<const NetworkMap &>(*o);
}

template <typename T> OVSL_Value *MapSettingValue(const Object &o, OVSL_VM *vm, T NetworkMapSettings::*setting)
{
   return vm->createValue(ScriptMap(o).getSettings().*setting);
}

// The 16-bit settings as the script's 32-bit integers.
OVSL_Value *MapShortSetting(const Object &o, OVSL_VM *vm, uint16_t NetworkMapSettings::*setting)
{
   return vm->createValue(static_cast<int32_t>(ScriptMap(o).getSettings().*setting));
}

const OVSL_AttributeReader<Object> s_mapAttributes[] = {
    {"backgroundColor", [](const Object &o, OVSL_VM *vm) { return MapSettingValue(o, vm, &NetworkMapSettings::backgroundColor); }},
    {"backgroundImageId", [](const Object &o, OVSL_VM *vm) { return MapSettingValue(o, vm, &NetworkMapSettings::background); }},
    {"backgroundLatitude", [](const Object &o, OVSL_VM *vm) { return MapSettingValue(o, vm, &NetworkMapSettings::backgroundLatitude); }},
    {"backgroundLongitude", [](const Object &o, OVSL_VM *vm) { return MapSettingValue(o, vm, &NetworkMapSettings::backgroundLongitude); }},
    {"backgroundZoom",
     [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(ScriptMap(o).getSettings().backgroundZoom)); }},
    {"defaultLinkColor", [](const Object &o, OVSL_VM *vm) { return MapSettingValue(o, vm, &NetworkMapSettings::defaultLinkColor); }},
    {"defaultLinkRouting", [](const Object &o, OVSL_VM *vm) { return MapShortSetting(o, vm, &NetworkMapSettings::defaultLinkRouting); }},
    {"defaultLinkStyle", [](const Object &o, OVSL_VM *vm) { return MapShortSetting(o, vm, &NetworkMapSettings::defaultLinkStyle); }},
    {"defaultLinkWidth", [](const Object &o, OVSL_VM *vm) { return MapShortSetting(o, vm, &NetworkMapSettings::defaultLinkWidth); }},
    {"discoveryRadius", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(ScriptMap(o).getDiscoveryRadius())); }},
    {"height", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(ScriptMap(o).getSettings().height)); }},
    {"isUpdateFailed", [](const Object &o, OVSL_VM *vm) { return vm->createValue(ScriptMap(o).isUpdateFailed()); }},
    {"layout", [](const Object &o, OVSL_VM *vm) { return MapShortSetting(o, vm, &NetworkMapSettings::layout); }},
    {"mapType", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(ScriptMap(o).getMapType())); }},
    {"objectDisplayMode", [](const Object &o, OVSL_VM *vm) { return MapShortSetting(o, vm, &NetworkMapSettings::objectDisplayMode); }},
    {"seedObjects", [](const Object &o, OVSL_VM *vm) { return ScriptMap(o).getSeedObjectsForOVSL(vm); }},
    {"width", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(ScriptMap(o).getSettings().width)); }},
};
} // namespace

OVSL_NetworkMapClass::OVSL_NetworkMapClass()
{
   setName(L"NetworkMap");
}

OVSL_Value *OVSL_NetworkMapClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = OVSL_NetObjClass::getAttr(object, name);
   return (value != nullptr) ? value : getTableAttribute(object, name, s_mapAttributes);
}

OVSL_Value *NetworkMap::createOVSLObject(OVSL_VM *vm)
{
   return vm->createObjectValue(&g_ovslNetworkMapClass, new std::shared_ptr<NetObj>(self()));
}

OVSL_Value *NetworkMap::getSeedObjectsForOVSL(OVSL_VM *vm) const
{
   auto array = new OVSL_Array(vm);
   LockGuard guard(m_mutex);
   for (uint32_t id : m_seedObjects)
   {
      std::shared_ptr<NetObj> seed = FindObjectById(id, -1);
      if (seed != nullptr)
         array->append(seed->createOVSLObject(vm));
   }
   return vm->createValue(array);
}
