// The hardware component tree read over SNMP from ENTITY-MIB: each entity's class, parent,
// position and texts, and the interface index of a port.
#include "ovsrv-component.h"

#include <ovlog.h>
#include <ovsnmp.h>

#include <cstring>
#include <cwchar>

#define DEBUG_TAG L"snmp.entity"

static const uint32_t ENT_PHYSICAL_ENTRY[] = {1, 3, 6, 1, 2, 1, 47, 1, 1, 1, 1};
static const uint32_t ENT_ALIAS_MAPPING_IDENTIFIER[] = {1, 3, 6, 1, 2, 1, 47, 1, 3, 2, 1, 2};
static const uint32_t IF_INDEX[] = {1, 3, 6, 1, 2, 1, 2, 2, 1, 1};

namespace
{
// The OID of one column of this component's entPhysicalEntry row.
class EntityOid
{
   uint32_t m_oid[13];

 public:
   EntityOid(uint32_t column, uint32_t index)
   {
      memcpy(m_oid, ENT_PHYSICAL_ENTRY, sizeof(ENT_PHYSICAL_ENTRY));
      m_oid[11] = column;
      m_oid[12] = index;
   }
   const uint32_t *value() const { return m_oid; }
   static constexpr size_t LENGTH = 13;
};

uint32_t GetNumber(SNMP_Transport *transport, uint32_t column, uint32_t index, void *value)
{
   EntityOid oid(column, index);
   return SnmpGetEx(transport, nullptr, oid.value(), EntityOid::LENGTH, value, sizeof(uint32_t), 0);
}

wchar_t *GetText(SNMP_Transport *transport, uint32_t column, uint32_t index, size_t maxLength)
{
   wchar_t buffer[256];
   EntityOid oid(column, index);
   if (SnmpGetEx(transport, nullptr, oid.value(), EntityOid::LENGTH, buffer, sizeof(buffer), SG_STRING_RESULT) != SNMP_ERR_SUCCESS)
      buffer[0] = 0;
   buffer[maxLength] = 0;
   return MemCopyStringW(buffer);
}

uint32_t GetPortIfIndex(SNMP_Transport *transport, uint32_t index)
{
   uint32_t oid[14];
   memcpy(oid, ENT_ALIAS_MAPPING_IDENTIFIER, sizeof(ENT_ALIAS_MAPPING_IDENTIFIER));
   oid[12] = index;
   oid[13] = 0;
   SNMP_ObjectId alias;
   if (SnmpGetEx(transport, nullptr, oid, 14, &alias, sizeof(alias), SG_OBJECT_ID_RESULT) != SNMP_ERR_SUCCESS)
      return 0;
   int relation = alias.compare(IF_INDEX, sizeof(IF_INDEX) / sizeof(uint32_t));
   if (relation != SNMP_OID_EQUAL && relation != SNMP_OID_LONGER)
      return 0;
   return alias.getElement(10);
}
} // namespace

uint32_t Component::updateFromSnmp(SNMP_Transport *transport)
{
   uint32_t rc = GetNumber(transport, 5, index, &componentClass);
   if (rc == SNMP_ERR_SUCCESS)
      rc = GetNumber(transport, 4, index, &parentIndex);
   if (rc == SNMP_ERR_SUCCESS)
      rc = GetNumber(transport, 6, index, &position);
   if (rc != SNMP_ERR_SUCCESS)
      return rc;

   MemFree(description);
   MemFree(model);
   MemFree(serial);
   MemFree(vendor);
   MemFree(firmware);
   description = GetText(transport, 2, index, 255);
   model = GetText(transport, 13, index, 255);
   serial = GetText(transport, 11, index, 63);
   vendor = GetText(transport, 12, index, 255);
   firmware = GetText(transport, 9, index, 255);

   if (componentClass == COMPONENT_CLASS_PORT)
      ifIndex = GetPortIfIndex(transport, index);
   return SNMP_ERR_SUCCESS;
}

static Component *FindByIndex(const ObjectArray<Component> &components, uint32_t index)
{
   return components.findElement([index](Component *c) { return c->index == index; });
}

static uint32_t ReadComponents(SNMP_Transport *transport, ObjectArray<Component> *components)
{
   return SnmpWalk(transport, L".1.3.6.1.2.1.47.1.1.1.1.7", [transport, components](SNMP_Variable *variable) -> uint32_t {
      uint32_t index = variable->getName().getElement(12);
      if (FindByIndex(*components, index) != nullptr)
      {
         ovlog_debug_tag(DEBUG_TAG, 6, L"EntityWalker: ignoring duplicate element with index %u", index);
         return SNMP_ERR_SUCCESS;
      }
      wchar_t name[256];
      auto component = new Component(index, variable->getValueAsString(name, 256));
      uint32_t rc = component->updateFromSnmp(transport);
      if (rc != SNMP_ERR_SUCCESS)
      {
         delete component;
         return rc;
      }
      components->add(component);
      return SNMP_ERR_SUCCESS;
   });
}

std::shared_ptr<ComponentTree> BuildComponentTree(SNMP_Transport *transport, const wchar_t *nodeName)
{
   ovlog_debug_tag(DEBUG_TAG, 5, L"Building component tree for %ls", nodeName);
   ObjectArray<Component> components(16, 16, Ownership::False);
   if (ReadComponents(transport, &components) != SNMP_ERR_SUCCESS)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"BuildComponentTree(%ls): SNMP WALK failed", nodeName);
      for (int i = 0; i < components.size(); i++)
         delete components.get(i);
      return {};
   }
   ovlog_debug_tag(DEBUG_TAG, 6, L"BuildComponentTree(%ls): %d elements found", nodeName, components.size());
   std::shared_ptr<ComponentTree> tree = AssembleComponentTree(&components, nodeName);
   if (tree == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"BuildComponentTree(%ls): root element not found", nodeName);
      return {};
   }
   ovlog_debug_tag(DEBUG_TAG, 5, L"BuildComponentTree(%ls): component tree created successfully", nodeName);
   return tree;
}
