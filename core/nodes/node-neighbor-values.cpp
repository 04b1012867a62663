// Length-checked decoding of the CDP, NDP and spanning-tree values a device
// reports about its neighbours.
#include "ovcore-nodes-neighbor-values.h"

#include <algorithm>

bool NeighborIPv4FromValue(const uint8_t *value, size_t length, InetAddress *address)
{
   if (length < 4)
      return false;
   *address = InetAddress((static_cast<uint32_t>(value[0]) << 24) | (static_cast<uint32_t>(value[1]) << 16) |
                          (static_cast<uint32_t>(value[2]) << 8) | value[3]);
   return true;
}

uint16_t NDPRemoteSlotPortFromValue(const uint8_t *value, size_t length)
{
   if (length < 9)
      return 0;
   return static_cast<uint16_t>((value[7] << 8) | value[8]);
}

bool STPDesignatedFromValues(const uint8_t *bridge, size_t bridgeLength, const uint8_t *port, size_t portLength, MacAddress *bridgeMac,
                             uint32_t *portNumber)
{
   if ((bridgeLength < 8) || (portLength < 2))
      return false;
   if (std::all_of(bridge, bridge + 8, [](uint8_t b) { return b == 0; }) || ((port[0] == 0) && (port[1] == 0)))
      return false;
   *bridgeMac = MacAddress(bridge + 2, 6);
   *portNumber = ((port[0] & 0x0F) << 8) | port[1];
   return true;
}
