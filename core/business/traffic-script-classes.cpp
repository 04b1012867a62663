// What scripts see of traffic observers and their observation points: the script classes
// "TrafficObserver" and "ObservationPoint", whose linked node and observer reach a script only
// when it may read them.
#include "ovcore-business-traffic-script.h"

#include "ovcore-business-observationpoint.h"
#include "ovcore-business-trafficobserver.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-script-read.h"

#include <ovsl-array.h>
#include <ovsl-vm.h>

#include <memory>
#include <string>

OVSL_TrafficObserverClass g_ovslTrafficObserverClass;
OVSL_ObservationPointClass g_ovslObservationPointClass;

namespace
{
using Object = std::shared_ptr<NetObj>;

const TrafficObserver &ObserverOf(const Object &object)
{
   return static_cast<const TrafficObserver &>(*object);
}

const ObservationPoint &PointOf(const Object &object)
{
   return static_cast<const ObservationPoint &>(*object);
}

OVSL_Value *PointsValue(const Object &o, OVSL_VM *vm)
{
   std::unique_ptr<SharedObjectArray<NetObj>> points(o->getChildren(OBJECT_OBSERVATIONPOINT));
   auto array = new OVSL_Array(vm);
   for (int i = 0; i < points->size(); i++)
      array->append(points->get(i)->createOVSLObject(vm));
   return vm->createValue(array);
}

const OVSL_AttributeReader<Object> s_observerAttributes[] = {
    {"capabilities", [](const Object &o, OVSL_VM *vm) { return vm->createValue(ObserverOf(o).getCapabilities()); }},
    {"connectionState",
     [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(ObserverOf(o).getConnectionState())); }},
    {"connectorName", [](const Object &o, OVSL_VM *vm) { return vm->createValue(ObserverOf(o).getConnectorName().cstr()); }},
    {"edition", [](const Object &o, OVSL_VM *vm) { return vm->createValue(ObserverOf(o).getEdition().c_str()); }},
    {"gracePeriod", [](const Object &o, OVSL_VM *vm) { return vm->createValue(ObserverOf(o).getGracePeriod()); }},
    {"lastDiscoveryStatus",
     [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(ObserverOf(o).getLastDiscoveryStatus())); }},
    {"lastDiscoveryTime",
     [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int64_t>(ObserverOf(o).getLastDiscoveryTime())); }},
    {"linkedNode", [](const Object &o, OVSL_VM *vm) { return ReadableObjectForOVSL(vm, ObserverOf(o).getLinkedNodeId(), OBJECT_NODE); }},
    {"points", PointsValue},
    {"product", [](const Object &o, OVSL_VM *vm) { return vm->createValue(ObserverOf(o).getProduct().c_str()); }},
    {"removalPolicy", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(ObserverOf(o).getRemovalPolicy())); }},
    {"version", [](const Object &o, OVSL_VM *vm) { return vm->createValue(ObserverOf(o).getVersion().c_str()); }},
    {"zoneUIN", [](const Object &o, OVSL_VM *vm) { return vm->createValue(ObserverOf(o).getZoneUIN()); }},
};

OVSL_Value *ObserverValue(const Object &o, OVSL_VM *vm)
{
   return ReadableObjectForOVSL(vm, PointOf(o).getOwner());
}

const OVSL_AttributeReader<Object> s_pointAttributes[] = {
    {"effectiveZoneUIN", [](const Object &o, OVSL_VM *vm) { return vm->createValue(PointOf(o).getEffectiveZoneUIN()); }},
    {"externalId", [](const Object &o, OVSL_VM *vm) { return vm->createValue(PointOf(o).getExternalId().c_str()); }},
    {"inScope", [](const Object &o, OVSL_VM *vm) { return vm->createValue(PointOf(o).isInScope()); }},
    {"lastDiscoveryTime",
     [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int64_t>(PointOf(o).getLastDiscoveryTime())); }},
    {"localNetworks", [](const Object &o, OVSL_VM *vm) { return vm->createValue(PointOf(o).getLocalNetworks().c_str()); }},
    {"observer", ObserverValue},
    {"providerState", [](const Object &o, OVSL_VM *vm) { return vm->createValue(PointOf(o).getProviderState().c_str()); }},
    {"samplingRate", [](const Object &o, OVSL_VM *vm) { return vm->createValue(PointOf(o).getSamplingRate()); }},
    {"pointState", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(PointOf(o).getPointState())); }},
    {"pointType", [](const Object &o, OVSL_VM *vm) { return vm->createValue(PointOf(o).getPointType().c_str()); }},
    {"zoneUIN", [](const Object &o, OVSL_VM *vm) { return vm->createValue(PointOf(o).getZoneUIN()); }},
};
} // namespace

OVSL_TrafficObserverClass::OVSL_TrafficObserverClass()
{
   setName(L"TrafficObserver");
}

OVSL_Value *OVSL_TrafficObserverClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = OVSL_DCTargetClass::getAttr(object, name);
   return (value != nullptr) ? value : getTableAttribute(object, name, s_observerAttributes);
}

OVSL_ObservationPointClass::OVSL_ObservationPointClass()
{
   setName(L"ObservationPoint");
}

OVSL_Value *OVSL_ObservationPointClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = OVSL_DCTargetClass::getAttr(object, name);
   return (value != nullptr) ? value : getTableAttribute(object, name, s_pointAttributes);
}

OVSL_Value *TrafficObserver::createOVSLObject(OVSL_VM *vm)
{
   return vm->createObjectValue(&g_ovslTrafficObserverClass, new std::shared_ptr<NetObj>(self()));
}

OVSL_Value *ObservationPoint::createOVSLObject(OVSL_VM *vm)
{
   return vm->createObjectValue(&g_ovslObservationPointClass, new std::shared_ptr<NetObj>(self()));
}
