// Modbus TCP from the server: every operation opens its own connection.
#include "ovsrv-modbus-transport.h"

#include <ovagent-modbus.h>
#include <ovlog.h>
#include <ovmodbus.h>
#include <ovunicode.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

// Reads bits, registers and identification from a device and reports each outcome as a Modbus
// status. An operation hands ModbusExecute a callback that makes the library call on the context
// it is given; the status travels through ModbusExecute as an int and is cast back. Both kinds of
// bit share ReadBit and both kinds of register share ReadRegisters, with the reading function
// passed in. Values are returned as text, and register reads need a caller's buffer of 256
// characters.
#define DEBUG_TAG L"modbus"

namespace
{
// The status a failed libmodbus call stands for, by its error number.
ModbusOperationStatus StatusOfError(int error)
{
   // Tested before the timeout, so that a device which answers but cannot supply the data is kept
   // apart from one that cannot be reached.
   if (ModbusIsDataUnavailableError(error))
      return MODBUS_STATUS_PROTOCOL_ERROR;
   return (error == ETIMEDOUT) ? MODBUS_STATUS_TIMEOUT : MODBUS_STATUS_COMM_FAILURE;
}

// Logs the failure of call with the error that errno holds and gives its status.
ModbusOperationStatus Failed(const char *call, const char *address, uint16_t port, uint16_t unitId)
{
   // Copied first, because the log call may change errno and the status must come from the failed
   // call.
   int error = errno;
   ovlog_debug_tag(DEBUG_TAG, 5, L"%s(%s:%d:%d) failed (%s)", call, address, port, unitId, modbus_strerror(error));
   return StatusOfError(error);
}

// The objects lie one after another as an id byte, a length byte and the text. An object at offset
// 0 with length 3 has its text at offsets 2 to 4, and the next object starts at 5.
void CopyIdentificationObjects(const modbus_device_id_response_t &response, ModbusDeviceIdentification *identification)
{
   int offset = 0;
   int end = static_cast<int>(sizeof(response.objects));
   // The count comes from the device and may claim more objects than the buffer holds, so the walk
   // also stops when fewer than two bytes are left for an id and a length.
   for (int i = 0; i < response.object_count && offset + 2 <= end; i++)
   {
      int id = response.objects[offset];
      // A claimed length is cut to what the buffer still holds: with 10 bytes left from offset, a
      // claim of 20 becomes 8.
      int length = std::min<int>(response.objects[offset + 1], end - offset - 2);
      wchar_t *text = identification->objectText(id);
      if (text != nullptr)
      {
         // The text has no terminator, so its length is passed. It is at most 255 bytes, which
         // fits the 256 characters of the field. Objects with an id unknown to objectText are
         // stepped over.
         utf8_to_wchar(reinterpret_cast<const char *>(response.objects + offset + 2), length, text, 256);
      }
      offset += 2 + length;
   }
}

typedef int (*BitRead)(modbus_t *, int, int, uint8_t *);

ModbusOperationStatus ReadBit(BitRead read, const char *call, const InetAddress &address, uint16_t port, uint16_t unitId, int bitAddress,
                              wchar_t *value)
{
   return static_cast<ModbusOperationStatus>(ModbusExecute(
      address, port, unitId,
      [=](modbus_t *context, const char *addressText, uint16_t devicePort, uint16_t deviceUnit) {
         uint8_t bit;
         // One bit is requested, so any result but 1 is a failure, and value is then left
         // untouched.
         if (read(context, bitAddress, 1, &bit) != 1)
            return static_cast<int>(Failed(call, addressText, devicePort, deviceUnit));
         wcscpy(value, (bit != 0) ? L"1" : L"0");
         return static_cast<int>(MODBUS_STATUS_SUCCESS);
      },
      MODBUS_STATUS_COMM_FAILURE));
}

typedef int (*RegisterRead)(modbus_t *, int, const wchar_t *, wchar_t *, size_t);

ModbusOperationStatus ReadRegisters(RegisterRead read, const char *call, const InetAddress &address, uint16_t port, uint16_t unitId,
                                    int registerAddress, const wchar_t *conversion, wchar_t *value)
{
   return static_cast<ModbusOperationStatus>(ModbusExecute(
      address, port, unitId,
      [=](modbus_t *context, const char *addressText, uint16_t devicePort, uint16_t deviceUnit) {
         // Zero counts as a failure just like a negative result, since no register has then been
         // converted into value.
         if (read(context, registerAddress, conversion, value, 256) <= 0)
            return static_cast<int>(Failed(call, addressText, devicePort, deviceUnit));
         return static_cast<int>(MODBUS_STATUS_SUCCESS);
      },
      MODBUS_STATUS_COMM_FAILURE));
}
} // namespace

ModbusOperationStatus ModbusDirectTransport::checkConnection()
{
   // The check answers only yes or no, so a timeout is reported here as a communication failure.
   return ModbusCheckConnection(m_address, m_port, m_unitId) ? MODBUS_STATUS_SUCCESS : MODBUS_STATUS_COMM_FAILURE;
}

ModbusOperationStatus ModbusDirectTransport::readDeviceIdentification(ModbusDeviceIdentification *identification)
{
   // Objects the device does not send stay empty strings, and so does everything when the request
   // fails.
   memset(identification, 0, sizeof(ModbusDeviceIdentification));
   return static_cast<ModbusOperationStatus>(ModbusExecute(
      m_address, m_port, m_unitId,
      [identification](modbus_t *context, const char *address, uint16_t port, uint16_t unitId) {
         modbus_device_id_response_t response;
         if (modbus_read_device_id(context, MODBUS_READ_DEVICE_ID_REGULAR, 0, &response) < 0)
         {
            ovlog_debug_tag(DEBUG_TAG, 5, L"modbus_read_device_id(%s:%d:%d): request on REGULAR level failed (%s)", address, port, unitId,
                            modbus_strerror(errno));
            // A device may support only the mandatory objects, so the BASIC level is tried before
            // giving up. The status comes from this second failure, not from the first.
            if (modbus_read_device_id(context, MODBUS_READ_DEVICE_ID_BASIC, 0, &response) < 0)
            {
               int error = errno;
               ovlog_debug_tag(DEBUG_TAG, 5, L"modbus_read_device_id(%s:%d:%d): request on BASIC level failed (%s)", address, port, unitId,
                               modbus_strerror(error));
               return static_cast<int>(StatusOfError(error));
            }
         }
         ovlog_debug_tag(DEBUG_TAG, 5, L"modbus_read_device_id(%s:%d:%d): %d objects received", address, port, unitId, response.object_count);
         CopyIdentificationObjects(response, identification);
         return static_cast<int>(MODBUS_STATUS_SUCCESS);
      },
      MODBUS_STATUS_COMM_FAILURE));
}

ModbusOperationStatus ModbusDirectTransport::readHoldingRegisters(int address, const wchar_t *conversion, wchar_t *value)
{
   return ReadRegisters(ModbusReadHoldingRegisters, "MODBUSReadHoldingRegisters", m_address, m_port, m_unitId, address, conversion, value);
}

ModbusOperationStatus ModbusDirectTransport::readInputRegisters(int address, const wchar_t *conversion, wchar_t *value)
{
   return ReadRegisters(ModbusReadInputRegisters, "MODBUSReadInputRegisters", m_address, m_port, m_unitId, address, conversion, value);
}

ModbusOperationStatus ModbusDirectTransport::readCoil(int address, wchar_t *value)
{
   // In libmodbus plain bits are the coils, while input bits are the discrete inputs read below.
   return ReadBit(modbus_read_bits, "modbus_read_bits", m_address, m_port, m_unitId, address, value);
}

ModbusOperationStatus ModbusDirectTransport::readDiscreteInput(int address, wchar_t *value)
{
   return ReadBit(modbus_read_input_bits, "modbus_read_input_bits", m_address, m_port, m_unitId, address, value);
}
