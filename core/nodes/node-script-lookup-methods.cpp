// The script methods of "Node" that look things up on the node itself: its interfaces by index,
// MAC address or name (each returned only when the script may read it), its effective port stop
// list, its internal tables, and the wake-up packet, which needs the control right.
#include "../script-objects/node-methods.h"

#include "ovcore-classes-interface.h"
#include "ovcore-datacoll-error.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-access-rights.h"

#include <ovmacaddr.h>
#include <ovrcc.h>
#include <ovsl-array.h>
#include <ovsl-table.h>

#include <cwchar>

namespace
{
// An interface found goes back only when the script may read it.
int ReturnInterface(const std::shared_ptr<Interface> &iface, OVSL_VM *vm, OVSL_Value **result)
{
   if ((iface == nullptr) || !IsAllowed(vm, OBJECT_ACCESS_READ, *iface))
      return ReturnNull(vm, result);
   *result = iface->createOVSLObject(vm);
   return OVSL_ERR_SUCCESS;
}

// An all-zero or unparsable text is no address.
MacAddress UsableMac(const wchar_t *text)
{
   MacAddress mac = MacAddress::parse(text, false);
   return mac.isValid() ? mac : MacAddress::NONE;
}

// getInterface(key): a whole number is an index; text is a MAC address when it reads as one, else a name.
int GetInterface(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!IsText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   Node &node = ScriptNodeOf(object);
   if (argv[0]->isInteger())
      return ReturnInterface(node.findInterfaceByIndex(argv[0]->getValueAsUInt32()), vm, result);
   const wchar_t *text = argv[0]->getValueAsCString();
   MacAddress mac = UsableMac(text);
   return ReturnInterface((mac.length() >= 6) ? node.findInterfaceByMAC(mac) : node.findInterfaceByName(text), vm, result);
}

int GetInterfaceByIndex(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   return ReturnInterface(ScriptNodeOf(object).findInterfaceByIndex(argv[0]->getValueAsUInt32()), vm, result);
}

int GetInterfaceByMACAddress(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!IsText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   MacAddress mac = UsableMac(argv[0]->getValueAsCString());
   if (!mac.isValid())
      return ReturnNull(vm, result);
   return ReturnInterface(ScriptNodeOf(object).findInterfaceByMAC(mac), vm, result);
}

int GetInterfaceByName(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!IsText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   return ReturnInterface(ScriptNodeOf(object).findInterfaceByName(argv[0]->getValueAsCString()), vm, result);
}

// The name alone tells nothing the node's own attributes do not, so it needs no right on the interface.
int GetInterfaceName(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   std::shared_ptr<Interface> iface = ScriptNodeOf(object).findInterfaceByIndex(argv[0]->getValueAsUInt32());
   *result = (iface != nullptr) ? vm->createValue(iface->getName()) : vm->createValue();
   return OVSL_ERR_SUCCESS;
}

enum class PortProtocol
{
   TCP,
   UDP,
   OTHER
};

PortProtocol ProtocolOf(OVSL_Value *value)
{
   const wchar_t *text = value->getValueAsCString();
   if (wcscasecmp(text, L"tcp") == 0)
      return PortProtocol::TCP;
   return (wcscasecmp(text, L"udp") == 0) ? PortProtocol::UDP : PortProtocol::OTHER;
}

int GetBlockedPorts(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!IsText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   auto array = new OVSL_Array(vm);
   PortProtocol protocol = ProtocolOf(argv[0]);
   if (protocol != PortProtocol::OTHER)
   {
      IntegerArray<uint16_t> tcpPorts, udpPorts;
      ScriptNodeOf(object).getEffectivePortStopList(&tcpPorts, &udpPorts);
      const IntegerArray<uint16_t> &ports = (protocol == PortProtocol::TCP) ? tcpPorts : udpPorts;
      for (int i = 0; i < ports.size(); i++)
         array->append(vm->createValue(static_cast<int32_t>(ports.get(i))));
   }
   *result = vm->createValue(array);
   return OVSL_ERR_SUCCESS;
}

int IsPortBlocked(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   if (!IsText(argv[1]))
      return OVSL_ERR_NOT_STRING;
   int64_t port = argv[0]->getValueAsInt64();
   PortProtocol protocol = ProtocolOf(argv[1]);
   bool blocked = (port >= 1) && (port <= 65535) && (protocol != PortProtocol::OTHER) &&
                  ScriptNodeOf(object).isPortBlocked(static_cast<uint16_t>(port), protocol == PortProtocol::TCP);
   *result = vm->createValue(blocked);
   return OVSL_ERR_SUCCESS;
}

int ReadInternalTable(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!IsText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   std::shared_ptr<Table> table;
   if (ScriptNodeOf(object).getInternalTable(argv[0]->getValueAsCString(), &table) != DCE_SUCCESS)
      return ReturnNull(vm, result);
   *result = OVSL_TableClass::createValue(vm, table);
   return OVSL_ERR_SUCCESS;
}

// A failed attempt is audited too: it tells who tried to wake the node.
int WakeUp(OVSL_Object *object, int, OVSL_Value **, OVSL_Value **result, OVSL_VM *vm)
{
   Node &node = ScriptNodeOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_CONTROL, node))
      return Refuse(vm, result);
   bool sent = (node.wakeUp() == RCC_SUCCESS);
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, sent, node.getId(), L"Wakeup packet sent to node %ls by script", node.getName());
   *result = vm->createValue(sent);
   return OVSL_ERR_SUCCESS;
}

const NetObjMethod s_lookupMethods[] = {
    {"getBlockedPorts", GetBlockedPorts, 1},
    {"getInterface", GetInterface, 1},
    {"getInterfaceByIndex", GetInterfaceByIndex, 1},
    {"getInterfaceByMACAddress", GetInterfaceByMACAddress, 1},
    {"getInterfaceByName", GetInterfaceByName, 1},
    {"getInterfaceName", GetInterfaceName, 1},
    {"isPortBlocked", IsPortBlocked, 2},
    {"readInternalTable", ReadInternalTable, 1},
    {"wakeUp", WakeUp, 0},
};
} // namespace

NetObjMethodGroup NodeLookupMethods()
{
   return GroupOf(s_lookupMethods);
}
