// The script classes "Facility" and "CoolingZone", and the script objects
// facilities and cooling zones hand out.
#include "ovcore-classes-facility-script.h"

#include "ovcore-classes-coolingzone.h"
#include "ovcore-classes-facility.h"
#include "ovcore-script-objects-create.h"

// Makes facilities and cooling zones readable from scripts. createOVSLObject pairs an object with
// one of these two global classes; a later attribute read goes through getAttr to that class's
// table, whose readers cast the object back to its concrete type. The classes are passed by
// address, so they must outlive the script objects that refer to them.
OVSL_FacilityClass g_ovslFacilityClass;
OVSL_CoolingZoneClass g_ovslCoolingZoneClass;

namespace
{
using Object = std::shared_ptr<NetObj>;

// The cast is unchecked and holds because Facility::createOVSLObject hands out this class for
// facilities; the cooling zone counterpart relies on the same pairing.
const Facility &FacilityOf(const Object &object)
{
   return static_cast<const Facility &>(*object);
}

const CoolingZone &CoolingZoneOf(const Object &object)
{
   return static_cast<const CoolingZone &>(*object);
}

// isEngineEnabled is not stored but derived: an empty provider id gives false, any other text
// true.
const OVSL_AttributeReader<Object> s_facilityAttributes[] = {
    {"isEngineEnabled", [](const Object &o, OVSL_VM *vm) { return vm->createValue(!FacilityOf(o).getProviderId().isEmpty()); }},
    {"providerId", [](const Object &o, OVSL_VM *vm) { return vm->createValue(FacilityOf(o).getProviderId().cstr()); }},
    {"settlementLag", [](const Object &o, OVSL_VM *vm) { return vm->createValue(FacilityOf(o).getSettlementLag()); }},
};

// zoneType and zoneTypeName come from the same value, once as a number and once as text.
const OVSL_AttributeReader<Object> s_coolingZoneAttributes[] = {
    {"ratedCapacity", [](const Object &o, OVSL_VM *vm) { return vm->createValue(CoolingZoneOf(o).getRatedCapacity()); }},
    {"zoneType", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(CoolingZoneOf(o).getZoneType())); }},
    {"zoneTypeName", [](const Object &o, OVSL_VM *vm) { return vm->createValue(CoolingZoneTypeName(CoolingZoneOf(o).getZoneType())); }},
};
} // namespace

OVSL_FacilityClass::OVSL_FacilityClass()
{
   setName(L"Facility");
   AddCreateMethods(m_methods, CreatingClass::FACILITY);
   addAutoBindMethods<Facility>();
}

OVSL_Value *OVSL_FacilityClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getAttrThroughTable(object, name, s_facilityAttributes);
}

OVSL_CoolingZoneClass::OVSL_CoolingZoneClass()
{
   setName(L"CoolingZone");
   AddCreateMethods(m_methods, CreatingClass::COOLING_ZONE);
   addAutoBindMethods<CoolingZone>();
}

OVSL_Value *OVSL_CoolingZoneClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getAttrThroughTable(object, name, s_coolingZoneAttributes);
}

OVSL_Value *Facility::createOVSLObject(OVSL_VM *vm)
{
   // The script object gets its own shared pointer on the heap, which keeps the facility in memory
   // while that pointer exists. It has to be a pointer to NetObj, not to Facility, because that is
   // the type the attribute readers take.
   return vm->createObjectValue(&g_ovslFacilityClass, new std::shared_ptr<NetObj>(self()));
}

OVSL_Value *CoolingZone::createOVSLObject(OVSL_VM *vm)
{
   return vm->createObjectValue(&g_ovslCoolingZoneClass, new std::shared_ptr<NetObj>(self()));
}
