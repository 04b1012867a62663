// Access to a Modbus device (PLC, meter, sensor), either directly over Modbus
// TCP or through an agent near the device that reads it on the server's
// behalf. The server creates one transport per target (device address, TCP
// port, unit id) and reads identification, registers, coils and discrete
// inputs through it without knowing which of the two it has.
//
// Value buffers hold 256 wide characters. A register read's conversion is
// the conversion code of the metric name (see ovagent-modbus.h).
//
// Thread-safety: a transport keeps no state between operations; the direct
// one opens a connection per operation, the proxy one shares its agent
// connection, which may serve other callers in parallel.
#pragma once

#include <ovinetaddr.h>

#include <cstdint>
#include <memory>

class AgentConnection;

enum ModbusOperationStatus
{
   MODBUS_STATUS_SUCCESS = 0,
   MODBUS_STATUS_COMM_FAILURE = 1,
   MODBUS_STATUS_PROTOCOL_ERROR = 2, // also: the device has no such data
   MODBUS_STATUS_TIMEOUT = 3
};

// "Success", "Communication failure", "Protocol failure", "Timeout", else "Unknown".
const wchar_t *GetModbusStatusText(ModbusOperationStatus status);

// The standard device identification objects 0 to 6, in their order.
struct ModbusDeviceIdentification
{
   wchar_t vendorName[256];
   wchar_t productCode[256];
   wchar_t revision[256];
   wchar_t vendorUrl[256];
   wchar_t productName[256];
   wchar_t modelName[256];
   wchar_t userApplicationName[256];

   // The field of a standard object id, or null for any other id.
   wchar_t *objectText(int objectId);
};

class ModbusTransport
{
 public:
   virtual ~ModbusTransport() = default;

   virtual ModbusOperationStatus checkConnection() = 0;
   // Zeroes the record first, then fills what the device gives.
   virtual ModbusOperationStatus readDeviceIdentification(ModbusDeviceIdentification *identification) = 0;
   virtual ModbusOperationStatus readHoldingRegisters(int address, const wchar_t *conversion, wchar_t *value) = 0;
   virtual ModbusOperationStatus readInputRegisters(int address, const wchar_t *conversion, wchar_t *value) = 0;
   // "1" or "0".
   virtual ModbusOperationStatus readCoil(int address, wchar_t *value) = 0;
   virtual ModbusOperationStatus readDiscreteInput(int address, wchar_t *value) = 0;
};

// Modbus TCP from the server itself; device errors meaning that the data
// does not exist give MODBUS_STATUS_PROTOCOL_ERROR.
class ModbusDirectTransport : public ModbusTransport
{
 public:
   ModbusDirectTransport(const InetAddress &address, uint16_t port, uint16_t unitId) : m_address(address), m_port(port), m_unitId(unitId) {}

   ModbusOperationStatus checkConnection() override;
   // Asks for the regular level and falls back to the basic one.
   ModbusOperationStatus readDeviceIdentification(ModbusDeviceIdentification *identification) override;
   ModbusOperationStatus readHoldingRegisters(int address, const wchar_t *conversion, wchar_t *value) override;
   ModbusOperationStatus readInputRegisters(int address, const wchar_t *conversion, wchar_t *value) override;
   ModbusOperationStatus readCoil(int address, wchar_t *value) override;
   ModbusOperationStatus readDiscreteInput(int address, wchar_t *value) override;

 private:
   InetAddress m_address;
   uint16_t m_port;
   uint16_t m_unitId;
};

// Modbus through an agent: each read is one agent metric ("Modbus.Coil(...)",
// ...), the identification one agent list. A conversion holding "," or ")"
// would change the metric's arguments and is refused without a request
// (MODBUS_STATUS_PROTOCOL_ERROR).
class ModbusProxyTransport : public ModbusTransport
{
 public:
   // The connection is held for the transport's lifetime.
   ModbusProxyTransport(const std::shared_ptr<AgentConnection> &agentConnection, const InetAddress &address, uint16_t port,
                        uint16_t unitId);

   ModbusOperationStatus checkConnection() override;
   ModbusOperationStatus readDeviceIdentification(ModbusDeviceIdentification *identification) override;
   ModbusOperationStatus readHoldingRegisters(int address, const wchar_t *conversion, wchar_t *value) override;
   ModbusOperationStatus readInputRegisters(int address, const wchar_t *conversion, wchar_t *value) override;
   ModbusOperationStatus readCoil(int address, wchar_t *value) override;
   ModbusOperationStatus readDiscreteInput(int address, wchar_t *value) override;

   // The agent metric's value; its agent error code mapped: 404 and 406 give
   // MODBUS_STATUS_PROTOCOL_ERROR, 408 MODBUS_STATUS_TIMEOUT, other
   // failures MODBUS_STATUS_COMM_FAILURE.
   ModbusOperationStatus readMetricFromAgent(const wchar_t *name, wchar_t *value);

 private:
   ModbusOperationStatus readRegisters(const wchar_t *function, int address, const wchar_t *conversion, wchar_t *value);
   ModbusOperationStatus readBit(const wchar_t *function, int address, wchar_t *value);

   std::shared_ptr<AgentConnection> m_agentConnection;
   InetAddress m_address;
   uint16_t m_port;
   uint16_t m_unitId;
   wchar_t m_addressText[64];
};
