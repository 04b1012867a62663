// The script class "Zone": its UIN, its proxy nodes, and what "NetObj" answers.
#include "ovcore-classes-zone-script.h"

#include "ovcore-classes-zone.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"

#include <ovsl-array.h>
#include <ovsl-vm.h>

// Serves zone objects to scripts. An attribute name is first offered to the general NetObj class
// and then looked up in a table that pairs names with reader functions. The proxy readers copy the
// zone's proxy ids and build a fresh array from them.
OVSL_ZoneClass g_ovslZoneClass;

namespace
{
using Object = std::shared_ptr<NetObj>;

// The cast is unchecked, so the object passed in must really be a Zone.
const Zone &ScriptZone(const Object &o)
{
   return static_cast<const Zone &>(*o);
}

// Proxies that no longer exist or that the script may not read are left out.
OVSL_Value *ZoneProxyNodes(const Object &o, OVSL_VM *vm)
{
   auto array = new OVSL_Array(vm);
   IntegerArray<uint32_t> ids = ScriptZone(o).getAllProxyNodes();
   for (uint32_t id : ids)
   {
      std::shared_ptr<NetObj> node = FindObjectById(id, OBJECT_NODE);
      if ((node != nullptr) && vm->validateAccess(0, OBJECT_ACCESS_READ, node.get()))
         array->append(node->createOVSLObject(vm));
   }
   return vm->createValue(array);
}

// Unlike proxyNodes this list is not filtered, so it can hold ids that have no entry there.
OVSL_Value *ZoneProxyNodeIds(const Object &o, OVSL_VM *vm)
{
   auto array = new OVSL_Array(vm);
   IntegerArray<uint32_t> ids = ScriptZone(o).getAllProxyNodes();
   for (uint32_t id : ids)
      array->append(vm->createValue(id));
   return vm->createValue(array);
}

const OVSL_AttributeReader<Object> s_zoneAttributes[] = {
    {"proxyNodes", ZoneProxyNodes},
    {"proxyNodeIds", ZoneProxyNodeIds},
    {"uin", [](const Object &o, OVSL_VM *vm) { return vm->createValue(ScriptZone(o).getUIN()); }},
};
} // namespace

OVSL_ZoneClass::OVSL_ZoneClass()
{
   setName(L"Zone");
}

OVSL_Value *OVSL_ZoneClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   // A name NetObj answers never reaches the table, so a table entry reusing it would have no
   // effect.
   OVSL_Value *value = OVSL_NetObjClass::getAttr(object, name);
   return (value != nullptr) ? value : getTableAttribute(object, name, s_zoneAttributes);
}
