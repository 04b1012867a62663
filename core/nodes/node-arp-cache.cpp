#include "ovcore-nodes-node.h"

MacAddress Node::findMacAddressInArpCache(const InetAddress &)
{
   return MacAddress(static_cast<size_t>(6));
}
