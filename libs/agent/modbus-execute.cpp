// One Modbus TCP operation on a connection of its own, the connection check built on it, and
// the error numbers that mean the device has no such data.
#include "ovagent-modbus.h"

#include <cerrno>
#include <memory>

namespace
{
struct ContextDeleter
{
   void operator()(modbus_t *context) const { modbus_free(context); }
};
} // namespace

int ModbusExecute(const InetAddress &address, uint16_t port, uint16_t unitId, const ModbusOperation &operation, int failureStatus)
{
   char addressText[64];
   address.toStringA(addressText);
   std::unique_ptr<modbus_t, ContextDeleter> context(modbus_new_tcp_pi(addressText, std::to_string(port).c_str()));
   if (context == nullptr)
      return failureStatus;
   if (modbus_set_slave(context.get(), unitId) != 0 || modbus_connect(context.get()) != 0)
      return failureStatus;
   int result = operation(context.get(), addressText, port, unitId);
   int error = errno;
   modbus_close(context.get());
   errno = error;
   return result;
}

bool ModbusCheckConnection(const InetAddress &address, uint16_t port, uint16_t unitId)
{
   return ModbusExecute(address, port, unitId, [](modbus_t *, const char *, uint16_t, uint16_t) { return 0; }, -1) == 0;
}

bool ModbusIsDataUnavailableError(int errorNumber)
{
   return errorNumber == EMBXILFUN || errorNumber == EMBXILADD || errorNumber == EMBXILVAL || errorNumber == EINVAL;
}
