// Walks from a numeric root for the driver libraries.
#include "ndd-snmp-walk.h"

uint32_t SnmpWalk(SNMP_Transport *transport, const std::vector<uint32_t> &root, const SnmpWalkHandler &handler)
{
   return SnmpWalk(transport, root.data(), root.size(), handler, false, false);
}
