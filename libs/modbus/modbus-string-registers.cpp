// Registers as raw text bytes: the library's own reads do the exchange and
// its limit checks; its values, converted to host order, go back to wire
// order here.
#include "ovmodbus.h"

#include <cerrno>
#include <vector>

typedef int (*RegisterRead)(modbus_t *, int, int, uint16_t *);

static int ReadRegistersAsString(RegisterRead read, modbus_t *ctx, int addr, int nb, char *dest)
{
   if (ctx == nullptr || dest == nullptr || nb < 0)
   {
      errno = EINVAL;
      return -1;
   }
   std::vector<uint16_t> values(static_cast<size_t>(nb));
   int count = read(ctx, addr, nb, values.data());
   if (count < 0)
      return -1;
   for (int i = 0; i < count; i++)
   {
      dest[2 * i] = static_cast<char>(values[i] >> 8);
      dest[2 * i + 1] = static_cast<char>(values[i] & 0xFF);
   }
   dest[2 * count] = 0;
   return count;
}

int modbus_read_registers_as_string(modbus_t *ctx, int addr, int nb, char *dest)
{
   return ReadRegistersAsString(modbus_read_registers, ctx, addr, nb, dest);
}

int modbus_read_input_registers_as_string(modbus_t *ctx, int addr, int nb, char *dest)
{
   return ReadRegistersAsString(modbus_read_input_registers, ctx, addr, nb, dest);
}
