// Range and subnet tests on addresses given as text, IPv4 or IPv6 alike.
// Text that is no address never matches: these are tests, not validators.
#include "native-codecs.h"
#include <ovinetaddr.h>
#include <ovsl-value.h>
#include <ovsl-vm.h>
#include <algorithm>

static InetAddress ParseArgument(OVSL_Value *argument)
{
   return InetAddress::parse(argument->getValueAsCString());
}

int F_AddrInRange(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString() || !argv[1]->isString() || !argv[2]->isString())
      return OVSL_ERR_NOT_STRING;
   InetAddress address = ParseArgument(argv[0]);
   *result = vm->createValue(address.inRange(ParseArgument(argv[1]), ParseArgument(argv[2])));
   return OVSL_ERR_SUCCESS;
}

static int TrailingZeroBits(uint32_t value, int width)
{
   int count = 0;
   while ((count < width) && ((value & (1u << count)) == 0))
      count++;
   return count;
}

// A netmask is read up to its lowest set bit, so a non-contiguous one such as
// 255.0.255.0 counts as 24 bits.
static int MaskBitsOfNetmask(const InetAddress &netmask)
{
   if (netmask.getFamily() == AF_INET)
   {
      uint32_t mask = netmask.getAddressV4();
      return (mask == 0) ? 0 : 32 - TrailingZeroBits(mask, 32);
   }
   if (netmask.getFamily() != AF_INET6)
      return 0;
   const uint8_t *bytes = netmask.getAddressV6();
   int bits = 0;
   for (int i = 0; i < 16; i++)
   {
      if (bytes[i] == 0xFF)
      {
         bits += 8;
         continue;
      }
      if (bytes[i] != 0)
         bits += 8 - TrailingZeroBits(bytes[i], 8);
      break;
   }
   return bits;
}

static int MaskBitsOfArgument(OVSL_Value *mask, const InetAddress &address)
{
   if (mask->isInteger())
   {
      int32_t bits = mask->getValueAsInt32();
      return (bits < 0) ? 0 : std::min<int32_t>(bits, address.getMaxMaskBits());
   }
   return MaskBitsOfNetmask(ParseArgument(mask));
}

int F_AddrInSubnet(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString() || !argv[1]->isString() || (!argv[2]->isInteger() && !argv[2]->isString()))
      return OVSL_ERR_NOT_STRING;
   InetAddress address = ParseArgument(argv[0]);
   InetAddress subnet = ParseArgument(argv[1]);
   if (!address.isValid() || (address.getFamily() != subnet.getFamily()))
   {
      *result = vm->createValue(false);
      return OVSL_ERR_SUCCESS;
   }
   subnet.setMaskBits(MaskBitsOfArgument(argv[2], address));
   *result = vm->createValue(subnet.contains(address));
   return OVSL_ERR_SUCCESS;
}
