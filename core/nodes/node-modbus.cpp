// Modbus values read from a node over Modbus TCP.
#include "ovcore-datacoll-modbus.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>
#include <ovsrv-modbus-transport.h>
#include <ovtext.h>

#include <cwchar>
#include <functional>

#define DEBUG_TAG L"dc.modbus"

static DataCollectionError CollectionErrorFromModbus(ModbusOperationStatus status)
{
   switch (status)
   {
      case MODBUS_STATUS_SUCCESS:
         return DCE_SUCCESS;
      case MODBUS_STATUS_PROTOCOL_ERROR:
         return DCE_NOT_SUPPORTED;
      default:
         return DCE_COMM_ERROR;
   }
}

static bool IsKind(const wchar_t *kind, const wchar_t *name)
{
   return !wcsncasecmp(kind, name, wcslen(name));
}

// The read the name's kind asks for; null for an unknown kind.
static std::function<ModbusOperationStatus(ModbusTransport *, wchar_t *)> ModbusRead(const wchar_t *kind, uint32_t registerAddress,
                                                                                     const wchar_t *conversion)
{
   int a = static_cast<int>(registerAddress);
   if (IsKind(kind, L"hold:"))
      return [=](ModbusTransport *t, wchar_t *value) { return t->readHoldingRegisters(a, conversion, value); };
   if (IsKind(kind, L"input:"))
      return [=](ModbusTransport *t, wchar_t *value) { return t->readInputRegisters(a, conversion, value); };
   if (IsKind(kind, L"coil:"))
      return [=](ModbusTransport *t, wchar_t *value) { return t->readCoil(a, value); };
   if (IsKind(kind, L"discrete:"))
      return [=](ModbusTransport *t, wchar_t *value) { return t->readDiscreteInput(a, value); };
   return nullptr;
}

// Transports fill 256 characters, whatever the caller's buffer holds.
static constexpr size_t MODBUS_VALUE_SIZE = 256;

// A Modbus value named as "[unit:]kind:address[|conversion]", read over
// Modbus TCP from the node's address and Modbus port; unitId
// MODBUS_NODE_UNIT_ID takes the node's own unit id. NOT_SUPPORTED without
// the Modbus TCP capability, for a name that does not parse, an unknown
// kind or data the device does not have; COMM_ERROR when the device
// cannot be reached.
DataCollectionError Node::getMetricFromModbus(const wchar_t *name, wchar_t *buffer, size_t size, uint16_t unitId)
{
   if (!(getCapabilities() & NC_IS_MODBUS_TCP))
      return DCE_NOT_SUPPORTED;
   uint16_t unit = (unitId == MODBUS_NODE_UNIT_ID) ? getModbusUnitId() : unitId;
   const wchar_t *kind;
   const wchar_t *conversion;
   uint32_t registerAddress;
   if (!ParseModbusMetric(name, &unit, &kind, &registerAddress, &conversion))
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"Node(%ls)->getMetricFromModbus(%ls): cannot parse metric", getName(), name);
      return DCE_NOT_SUPPORTED;
   }
   std::unique_ptr<ModbusTransport> transport = createModbusTransport(unit);
   if (transport == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"Node(%ls)->getMetricFromModbus(%ls): cannot create Modbus transport", getName(), name);
      return DCE_COMM_ERROR;
   }
   ModbusOperationStatus status = MODBUS_STATUS_PROTOCOL_ERROR;
   wchar_t value[MODBUS_VALUE_SIZE];
   auto read = ModbusRead(kind, registerAddress, conversion);
   if (read != nullptr)
      status = read(transport.get(), value);
   else
      ovlog_debug_tag(DEBUG_TAG, 7, L"Node(%ls)->getMetricFromModbus(%ls): invalid source", getName(), name);
   transport.reset();
   DataCollectionError rc = CollectionErrorFromModbus(status);
   if (rc == DCE_SUCCESS)
      wcslcpy(buffer, value, size);
   ovlog_debug_tag(DEBUG_TAG, 7, L"Node(%ls)->getMetricFromModbus(%ls): modbusStatus=%d result=%d", getName(), name, static_cast<int>(status),
                   static_cast<int>(rc));
   return rc;
}

// A transport to unitId behind the node: Modbus TCP to its address and
// Modbus port, or through its Modbus proxy's agent (to the loopback
// address when the node proxies for itself). Null when the port stop
// list blocks the port, or, with proxyFailed set, when the proxy is gone
// or its agent cannot be reached. proxyId receives the proxy (0: direct);
// either may be null.
std::unique_ptr<ModbusTransport> Node::createModbusTransport(uint16_t unitId, uint32_t *proxyId, bool *proxyFailed)
{
   if (proxyId != nullptr)
      *proxyId = 0;
   if (proxyFailed != nullptr)
      *proxyFailed = false;
   uint16_t port = getModbusTcpPort();
   if (isPortBlocked(port, true))
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"Node::createModbusTransport(%ls [%u]): port %u blocked by port stop list", getName(), getId(),
                      static_cast<uint32_t>(port));
      return nullptr;
   }
   uint32_t proxy = getEffectiveProxy(ProxyKind::MODBUS, ProxySelection::AVAILABLE);
   if (proxyId != nullptr)
      *proxyId = proxy;
   if (proxy == 0)
      return std::make_unique<ModbusDirectTransport>(getPrimaryIpAddress(), port, unitId);
   std::shared_ptr<Node> proxyNode =
       (proxy == getId()) ? std::static_pointer_cast<Node>(self()) : std::static_pointer_cast<Node>(FindObjectById(proxy, OBJECT_NODE));
   std::shared_ptr<AgentConnection> connection = (proxyNode != nullptr) ? proxyNode->acquireProxyConnection(MODBUS_PROXY) : nullptr;
   if (connection == nullptr)
   {
      if (proxyFailed != nullptr)
         *proxyFailed = true;
      return nullptr;
   }
   InetAddress address = (proxy == getId()) ? InetAddress::LOOPBACK : getPrimaryIpAddress();
   return std::make_unique<ModbusProxyTransport>(connection, address, port, unitId);
}
