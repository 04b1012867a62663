// The CDP, NDP and spanning-tree values a device reports about its
// neighbours come in any length; each decoder must refuse what is too short
// and never read past the end of what it is given.
#include <ovcore-nodes-neighbor-values.h>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   // An exact-size copy, so that a read past the end is caught.
   std::vector<uint8_t> value(data, data + size);
   InetAddress address;
   NeighborIPv4FromValue(value.data(), value.size(), &address);
   NDPRemoteSlotPortFromValue(value.data(), value.size());
   size_t split = (size > 0) ? data[0] % (size + 1) : 0;
   std::vector<uint8_t> bridge(data, data + split), port(data + split, data + size);
   MacAddress mac;
   uint32_t portNumber;
   STPDesignatedFromValues(bridge.data(), bridge.size(), port.data(), port.size(), &mac, &portNumber);
   return 0;
}
