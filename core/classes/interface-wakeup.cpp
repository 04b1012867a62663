// Wake-on-LAN for the host behind an interface: the magic packet goes to
// the directed broadcast address of the interface's first IPv4 address.
#include "ovcore-classes-interface.h"

#include <ovrcc.h>
#include <ovwakeonlan.h>

uint32_t Interface::wakeUp()
{
   MacAddress mac;
   InetAddress address;
   {
      LockGuard guard(m_mutex);
      mac = m_macAddress;
      for (int i = 0; i < m_ipAddressList.size() && !address.isValid(); i++)
      {
         const InetAddress &candidate = m_ipAddressList.get(i);
         if (candidate.getFamily() == AF_INET && candidate.isValidUnicast())
            address = candidate;
      }
   }
   if (!mac.isValid() || !address.isValid())
      return RCC_NO_MAC_ADDRESS;
   // A host route or the whole space has no broadcast address of its own.
   int maskBits = address.getMaskBits();
   InetAddress broadcast = (maskBits == 0 || maskBits == 32) ? address : address.getSubnetBroadcast();
   return SendMagicPacket(broadcast, mac, 5) ? RCC_SUCCESS : RCC_COMM_FAILURE;
}
