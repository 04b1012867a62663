// Modbus through an agent: the agent's Modbus metrics and identification list.
#include "ovsrv-modbus-transport.h"
#include "ovsrv-agent-connection.h"
#include "ovsrv-agent-errors.h"

#include <ovlog.h>
#include <ovstrlist.h>

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <memory>

// Turns each Modbus operation into a metric or list request to the agent, with the device's
// address, port and unit id as arguments, and maps the agent's result code to a Modbus status.
// Register and bit reads build the metric name and leave the rest to readMetricFromAgent; the
// connection check and the identification interpret the answer themselves. The address text is
// made once, in the constructor, and used in every name. Buffers for values must hold 256
// characters.
#define DEBUG_TAG L"modbus"

// Counts the terminating null. A name that does not fit makes swprintf return a negative number,
// which readRegisters checks because a conversion can have any length.
static const size_t METRIC_NAME_SIZE = 256;

// A conversion is pasted into the metric's argument list, where "," or ")"
// would end its argument early and let the rest change the request.
static bool IsSafeConversion(const wchar_t *conversion)
{
   return wcspbrk(conversion, L",)") == nullptr;
}

ModbusProxyTransport::ModbusProxyTransport(const std::shared_ptr<AgentConnection> &agentConnection, const InetAddress &address, uint16_t port,
                                           uint16_t unitId)
    : m_agentConnection(agentConnection), m_address(address), m_port(port), m_unitId(unitId)
{
   address.toString(m_addressText);
}

ModbusOperationStatus ModbusProxyTransport::readMetricFromAgent(const wchar_t *name, wchar_t *value)
{
   uint32_t rcc = m_agentConnection->getParameter(name, value, 256);
   ovlog_debug_tag(DEBUG_TAG, 6, L"ModbusProxyTransport::readMetricFromAgent: request for %ls %ls (agent status code %d)", name,
                   (rcc == ERR_SUCCESS) ? L"successful" : L"failed", rcc);
   switch (rcc)
   {
      case ERR_SUCCESS:
         return MODBUS_STATUS_SUCCESS;
      // The agent answered but cannot supply the metric, so this is a protocol error and not a
      // lost connection, as with unavailable data in the direct transport.
      case ERR_UNKNOWN_METRIC:
      case ERR_UNSUPPORTED_METRIC:
         return MODBUS_STATUS_PROTOCOL_ERROR;
      case ERR_REQUEST_TIMEOUT:
         return MODBUS_STATUS_TIMEOUT;
      default:
         return MODBUS_STATUS_COMM_FAILURE;
   }
}

ModbusOperationStatus ModbusProxyTransport::checkConnection()
{
   wchar_t name[METRIC_NAME_SIZE], value[256];
   swprintf(name, METRIC_NAME_SIZE, L"Modbus.ConnectionStatus(%ls,%u,%d)", m_addressText, m_port, m_unitId);
   // Asked directly and not through readMetricFromAgent, because here the value decides as well as
   // the result code.
   uint32_t rcc = m_agentConnection->getParameter(name, value, 256);
   if (rcc == ERR_REQUEST_TIMEOUT)
      return MODBUS_STATUS_TIMEOUT;
   // A request that succeeds with a value other than "1" still means that the device is not
   // connected.
   return (rcc == ERR_SUCCESS && wcscmp(value, L"1") == 0) ? MODBUS_STATUS_SUCCESS : MODBUS_STATUS_COMM_FAILURE;
}

ModbusOperationStatus ModbusProxyTransport::readDeviceIdentification(ModbusDeviceIdentification *identification)
{
   // Objects missing from the agent's list stay empty strings, also when the request fails.
   memset(identification, 0, sizeof(ModbusDeviceIdentification));
   wchar_t name[METRIC_NAME_SIZE];
   swprintf(name, METRIC_NAME_SIZE, L"Modbus.DeviceIdentification(%ls,%u,%d,false)", m_addressText, m_port, m_unitId);
   StringList *lines = nullptr;
   uint32_t rcc = m_agentConnection->getList(name, &lines);
   // Takes ownership before the result code is looked at, so that the early return frees a list
   // too.
   std::unique_ptr<StringList> owner(lines);
   if (rcc != ERR_SUCCESS)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"ModbusProxyTransport::readDeviceIdentification(%ls, %u, %d): request failed (agent error code %d)",
                      m_addressText, m_port, m_unitId, rcc);
      return (rcc == ERR_REQUEST_TIMEOUT) ? MODBUS_STATUS_TIMEOUT : MODBUS_STATUS_COMM_FAILURE;
   }
   ovlog_debug_tag(DEBUG_TAG, 5, L"ModbusProxyTransport::readDeviceIdentification(%ls, %u, %d): %d objects successfully retrieved",
                   m_addressText, m_port, m_unitId, lines->size());
   for (int i = 0; i < lines->size(); i++)
   {
      // "<id>=<text>"
      const wchar_t *line = lines->get(i);
      wchar_t *end;
      long id = wcstol(line, &end, 10);
      wchar_t *text = identification->objectText(static_cast<int>(id));
      // For "1=AB12" the id is 1, end stands on "=" and "AB12" goes to the product code. The digit
      // test is needed because wcstol also accepts leading blanks and a sign; lines that fail a
      // test are skipped without failing the request.
      if (end == line || *end != L'=' || !iswdigit(*line) || text == nullptr)
         continue;
      // wcsncpy writes no terminator when the text has 255 characters or more, so the last element
      // is set by hand.
      wcsncpy(text, end + 1, 255);
      text[255] = 0;
   }
   return MODBUS_STATUS_SUCCESS;
}

ModbusOperationStatus ModbusProxyTransport::readRegisters(const wchar_t *function, int address, const wchar_t *conversion, wchar_t *value)
{
   wchar_t name[METRIC_NAME_SIZE];
   // The conversion is tested before it is put into the name, and a name that is too long is
   // refused and not sent cut short. With port 502, unit 1 and address 100 the arguments after the
   // device address are 502,1,100 and the conversion.
   if (!IsSafeConversion(conversion) ||
       swprintf(name, METRIC_NAME_SIZE, L"Modbus.%ls(%ls,%u,%d,%d,%ls)", function, m_addressText, m_port, m_unitId, address, conversion) < 0)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"ModbusProxyTransport: conversion \"%ls\" of Modbus.%ls(%ls,%u,%d,%d) refused", conversion, function, m_addressText,
                      m_port, m_unitId, address);
      return MODBUS_STATUS_PROTOCOL_ERROR;
   }
   return readMetricFromAgent(name, value);
}

ModbusOperationStatus ModbusProxyTransport::readBit(const wchar_t *function, int address, wchar_t *value)
{
   wchar_t name[METRIC_NAME_SIZE];
   // No text from the caller enters this name, only numbers, so it needs no test like the one for
   // conversions.
   swprintf(name, METRIC_NAME_SIZE, L"Modbus.%ls(%ls,%u,%d,%d)", function, m_addressText, m_port, m_unitId, address);
   return readMetricFromAgent(name, value);
}

ModbusOperationStatus ModbusProxyTransport::readHoldingRegisters(int address, const wchar_t *conversion, wchar_t *value)
{
   // Completes the metric name as Modbus.HoldingRegister, so the word must match the metric the
   // agent offers.
   return readRegisters(L"HoldingRegister", address, conversion, value);
}

ModbusOperationStatus ModbusProxyTransport::readInputRegisters(int address, const wchar_t *conversion, wchar_t *value)
{
   return readRegisters(L"InputRegister", address, conversion, value);
}

ModbusOperationStatus ModbusProxyTransport::readCoil(int address, wchar_t *value)
{
   return readBit(L"Coil", address, value);
}

ModbusOperationStatus ModbusProxyTransport::readDiscreteInput(int address, wchar_t *value)
{
   return readBit(L"DiscreteInput", address, value);
}
