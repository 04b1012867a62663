// The test agent as a Modbus proxy: it answers the Modbus metrics and the
// identification list by reading the device the name gives over Modbus TCP
// itself; a device address with the option "modbus.redirect.<address>" is
// read at the address the option gives. Device errors meaning that the data does not exist are answered
// ERR_UNSUPPORTED_METRIC, time-outs ERR_REQUEST_TIMEOUT, other failures
// ERR_INTERNAL_ERROR; the connection status is "1" or "0".
#include "test-agent.h"

#include <ovagent.h>
#include <ovsrv-agent-errors.h>
#include <ovsrv-modbus-transport.h>
#include <ovstrlist.h>

#include <cstdlib>
#include <cwchar>
#include <string>

namespace
{
// Argument number index of the metric name.
std::wstring Argument(const std::wstring &name, int index)
{
   wchar_t buffer[256];
   return AgentGetMetricArgW(name.c_str(), index, buffer, 256) ? buffer : L"";
}

// The device that arguments 1 to 3 name: address, port, unit id.
ModbusDirectTransport DeviceOf(TestAgentSession &session, const std::wstring &name)
{
   char address[64];
   wcstombs(address, Argument(name, 1).c_str(), sizeof(address));
   std::string redirect = session.config().option(std::string("modbus.redirect.") + address);
   return ModbusDirectTransport(InetAddress::parse(redirect.empty() ? address : redirect.c_str()),
                                static_cast<uint16_t>(wcstoul(Argument(name, 2).c_str(), nullptr, 10)),
                                static_cast<uint16_t>(wcstoul(Argument(name, 3).c_str(), nullptr, 10)));
}

uint32_t AgentErrorOf(ModbusOperationStatus status)
{
   switch (status)
   {
      case MODBUS_STATUS_SUCCESS:
         return ERR_SUCCESS;
      case MODBUS_STATUS_PROTOCOL_ERROR:
         return ERR_UNSUPPORTED_METRIC;
      case MODBUS_STATUS_TIMEOUT:
         return ERR_REQUEST_TIMEOUT;
      default:
         return ERR_INTERNAL_ERROR;
   }
}

bool IsMetric(const std::wstring &name, const wchar_t *function)
{
   std::wstring prefix = std::wstring(L"Modbus.") + function + L"(";
   return name.compare(0, prefix.size(), prefix) == 0;
}

uint32_t TestAgentModbusMetric(TestAgentSession &session, const std::wstring &name, std::wstring *value)
{
   ModbusDirectTransport device = DeviceOf(session, name);
   wchar_t text[256] = L"";
   int address = static_cast<int>(wcstol(Argument(name, 4).c_str(), nullptr, 10));
   ModbusOperationStatus status;
   if (IsMetric(name, L"ConnectionStatus"))
   {
      *value = (device.checkConnection() == MODBUS_STATUS_SUCCESS) ? L"1" : L"0";
      return ERR_SUCCESS;
   }
   if (IsMetric(name, L"HoldingRegister"))
      status = device.readHoldingRegisters(address, Argument(name, 5).c_str(), text);
   else if (IsMetric(name, L"InputRegister"))
      status = device.readInputRegisters(address, Argument(name, 5).c_str(), text);
   else if (IsMetric(name, L"Coil"))
      status = device.readCoil(address, text);
   else if (IsMetric(name, L"DiscreteInput"))
      status = device.readDiscreteInput(address, text);
   else
      return ERR_UNKNOWN_METRIC;
   *value = text;
   return AgentErrorOf(status);
}

uint32_t TestAgentModbusList(TestAgentSession &session, const std::wstring &name, StringList *lines)
{
   if (!IsMetric(name, L"DeviceIdentification"))
      return ERR_UNKNOWN_METRIC;
   ModbusDeviceIdentification identification;
   ModbusOperationStatus status = DeviceOf(session, name).readDeviceIdentification(&identification);
   for (int id = 0; status == MODBUS_STATUS_SUCCESS && identification.objectText(id) != nullptr; id++)
   {
      const wchar_t *text = identification.objectText(id);
      if (*text != 0)
         lines->add((std::to_wstring(id) + L"=" + text).c_str());
   }
   return AgentErrorOf(status);
}

TestAgentMetricFamilyRegistration s_modbusMetrics(L"Modbus.", { TestAgentModbusMetric, TestAgentModbusList });
} // namespace
