// The script classes "PowerDomain", "Room" and "Rack", and the script
// objects power domains, rooms and racks hand out.
#include "ovcore-business-plant-script.h"

#include "ovcore-business-powerdomain.h"
#include "ovcore-business-rack.h"
#include "ovcore-business-room.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-classes.h"
#include "ovcore-script-objects-create.h"

#include <ovsl-array.h>
#include <ovsl-hashmap.h>

// Script values made by the createOVSLObject methods below hold the addresses of these three
// instances, so they are globals that last as long as the process.
OVSL_PowerDomainClass g_ovslPowerDomainClass;
OVSL_RoomClass g_ovslRoomClass;
OVSL_RackClass g_ovslRackClass;

namespace
{
using Object = std::shared_ptr<NetObj>;

// The cast is unchecked. It holds because the attribute table using it is read only through
// OVSL_PowerDomainClass, whose objects come from PowerDomain::createOVSLObject.
const PowerDomain &PowerDomainOf(const Object &object)
{
   return static_cast<const PowerDomain &>(*object);
}

const Room &RoomOf(const Object &object)
{
   return static_cast<const Room &>(*object);
}

// Unchecked as well, and valid for objects handed out by Rack::createOVSLObject.
const Rack &RackOf(const Object &object)
{
   return static_cast<const Rack &>(*object);
}

// One hash map of "x" and "y" per corner, in order.
OVSL_Value *RoomOutline(const Object &object, OVSL_VM *vm)
{
   // A room without outline points gives an empty array, not null, so a script can loop over the
   // result without a test.
   auto array = new OVSL_Array(vm);
   for (const RoomPoint &point : RoomOf(object).getOutline())
   {
      auto corner = new OVSL_HashMap(vm);
      corner->set(L"x", vm->createValue(point.x));
      corner->set(L"y", vm->createValue(point.y));
      array->append(vm->createValue(corner));
   }
   return vm->createValue(array);
}

// A room without an image gives null instead of the text of an empty GUID.
OVSL_Value *RoomBackgroundImage(const Object &object, OVSL_VM *vm)
{
   uuid image = RoomOf(object).getBackgroundImage();
   return image.isNull() ? vm->createValue() : vm->createValue(image.toString().cstr());
}

// Only the first room parent counts, and only when the script may read it.
OVSL_Value *RackRoom(const Object &object, OVSL_VM *vm)
{
   // The array of parents is allocated for this call and freed on return.
   std::unique_ptr<SharedObjectArray<NetObj>> rooms(object->getParents(OBJECT_ROOM));
   if (rooms->isEmpty() || (rooms->get(0) == nullptr))
      return vm->createValue();
   // The shared pointer keeps the room alive through the access check and the creation of its
   // script object.
   std::shared_ptr<NetObj> room = rooms->getShared(0);
   // A room the script may not read looks the same as no room: both give null.
   return vm->validateAccess(0, OBJECT_ACCESS_READ, room.get()) ? room->createOVSLObject(vm) : vm->createValue();
}

// Each entry pairs an attribute name with the function that reads it from the object at the time
// of access, so scripts see current values. An enumeration is offered twice, as a number cast to
// 32 bits and, under the name ending in "Name", as text.
const OVSL_AttributeReader<Object> s_powerDomainAttributes[] = {
    {"domainType", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(PowerDomainOf(o).getDomainType())); }},
    {"domainTypeName", [](const Object &o, OVSL_VM *vm) { return vm->createValue(PowerDomainTypeName(PowerDomainOf(o).getDomainType())); }},
    {"feedTag", [](const Object &o, OVSL_VM *vm) { return vm->createValue(PowerDomainOf(o).getFeedTag().cstr()); }},
    {"ratedPower", [](const Object &o, OVSL_VM *vm) { return vm->createValue(PowerDomainOf(o).getRatedPower()); }},
};

// The outline and the background image have functions of their own because they need more than one
// getter call; the rest are single expressions.
const OVSL_AttributeReader<Object> s_roomAttributes[] = {
    {"area", [](const Object &o, OVSL_VM *vm) { return vm->createValue(RoomOf(o).getArea()); }},
    {"backgroundImage", RoomBackgroundImage},
    {"gridLabels", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(RoomOf(o).getGridLabels())); }},
    {"gridLabelsName", [](const Object &o, OVSL_VM *vm) { return vm->createValue(RoomGridLabelsName(RoomOf(o).getGridLabels())); }},
    {"gridOriginX", [](const Object &o, OVSL_VM *vm) { return vm->createValue(RoomOf(o).getGridOriginX()); }},
    {"gridOriginY", [](const Object &o, OVSL_VM *vm) { return vm->createValue(RoomOf(o).getGridOriginY()); }},
    {"gridTileSize", [](const Object &o, OVSL_VM *vm) { return vm->createValue(RoomOf(o).getGridTileSize()); }},
    {"height", [](const Object &o, OVSL_VM *vm) { return vm->createValue(RoomOf(o).getHeight()); }},
    {"outline", RoomOutline},
    {"roomType", [](const Object &o, OVSL_VM *vm) { return vm->createValue(static_cast<int32_t>(RoomOf(o).getRoomType())); }},
    {"roomTypeName", [](const Object &o, OVSL_VM *vm) { return vm->createValue(RoomTypeName(RoomOf(o).getRoomType())); }},
};

// Room goes through RackRoom and its access check, while the coordinates and rotation are read
// from the rack itself.
const OVSL_AttributeReader<Object> s_rackAttributes[] = {
    {"depth", [](const Object &o, OVSL_VM *vm) { return vm->createValue(RackOf(o).getDepth()); }},
    {"height", [](const Object &o, OVSL_VM *vm) { return vm->createValue(RackOf(o).getHeight()); }},
    {"isPlacedInRoom", [](const Object &o, OVSL_VM *vm) { return vm->createValue(RackOf(o).isPlacedInRoom()); }},
    {"room", RackRoom},
    {"roomRotation", [](const Object &o, OVSL_VM *vm) { return vm->createValue(RackOf(o).getRoomRotation()); }},
    {"roomX", [](const Object &o, OVSL_VM *vm) { return vm->createValue(RackOf(o).getRoomX()); }},
    {"roomY", [](const Object &o, OVSL_VM *vm) { return vm->createValue(RackOf(o).getRoomY()); }},
    {"topBottomNumbering", [](const Object &o, OVSL_VM *vm) { return vm->createValue(RackOf(o).isTopBottomNumbering()); }},
    {"width", [](const Object &o, OVSL_VM *vm) { return vm->createValue(RackOf(o).getWidth()); }},
};
} // namespace

// Beyond the name, the class gets the creation methods chosen by its CreatingClass value and the
// auto-bind methods instantiated for the C++ type. Both arguments must match the class being set
// up.
OVSL_PowerDomainClass::OVSL_PowerDomainClass()
{
   setName(L"PowerDomain");
   AddCreateMethods(m_methods, CreatingClass::POWER_DOMAIN);
   addAutoBindMethods<PowerDomain>();
}

OVSL_Value *OVSL_PowerDomainClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getAttrThroughTable(object, name, s_powerDomainAttributes);
}

OVSL_RoomClass::OVSL_RoomClass()
{
   setName(L"Room");
   AddCreateMethods(m_methods, CreatingClass::ROOM);
   addAutoBindMethods<Room>();
}

OVSL_Value *OVSL_RoomClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getAttrThroughTable(object, name, s_roomAttributes);
}

// Sets the name only; unlike the other two constructors it adds no creation or auto-bind methods.
OVSL_RackClass::OVSL_RackClass()
{
   setName(L"Rack");
}

OVSL_Value *OVSL_RackClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   // The parent class answers first, so its attribute wins over a table entry of the same name. A
   // null pointer means the name is unknown there, which differs from a script null: that is a
   // real value and ends the search.
   OVSL_Value *value = OVSL_DCTargetClass::getAttr(object, name);
   return (value != nullptr) ? value : getTableAttribute(object, name, s_rackAttributes);
}

// The script value gets its own shared pointer on the heap, which keeps the power domain alive
// while the value holds it. Its type must be a pointer to NetObj, not to PowerDomain, because that
// is what the attribute readers take.
OVSL_Value *PowerDomain::createOVSLObject(OVSL_VM *vm)
{
   return vm->createObjectValue(&g_ovslPowerDomainClass, new std::shared_ptr<NetObj>(self()));
}

// Pairs the room with g_ovslRoomClass; RoomOf relies on this pairing for its cast.
OVSL_Value *Room::createOVSLObject(OVSL_VM *vm)
{
   return vm->createObjectValue(&g_ovslRoomClass, new std::shared_ptr<NetObj>(self()));
}

// The pointer to NetObj serves both lookups in OVSL_RackClass::getAttr, the parent's and the rack
// table's.
OVSL_Value *Rack::createOVSLObject(OVSL_VM *vm)
{
   return vm->createObjectValue(&g_ovslRackClass, new std::shared_ptr<NetObj>(self()));
}
