#include "silent-subnet.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// Every name and address below is made of numbers from this process only.
static bool RunQuietly(const std::string &command)
{
   return system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A /23 in 198.18.20.0 to 198.18.239.255, or a larger block of 198.19.0.0/16.
static uint32_t SilentNetwork(int prefixLength)
{
   if (prefixLength == 23)
      return 0xC6120000 | (static_cast<uint32_t>(2 * (10 + getpid() % 110)) << 8);
   uint32_t blockSize = 1u << (32 - prefixLength);
   uint32_t blocks = 0x10000 / blockSize;
   return 0xC6130000 + static_cast<uint32_t>(getpid()) % blocks * blockSize;
}

SilentSubnet::SilentSubnet(int prefixLength)
    : m_namespace("ovsilent" + std::to_string(getpid())), m_hostEnd("ovs" + std::to_string(getpid())), m_prefixLength(prefixLength),
      m_network(SilentNetwork(prefixLength))
{
   std::string farEnd = "ovf" + std::to_string(getpid());
   char hostEnd[64];
   std::string subnet = std::string(InetAddress(m_network + 1).toStringA(hostEnd)) + "/" + std::to_string(prefixLength);
   if (!RunQuietly("ip netns add " + m_namespace))
   {
      m_unavailable = "no network namespace can be made here (ip netns add failed; root is needed)";
      return;
   }
   if (!RunQuietly("ip link add " + m_hostEnd + " type veth peer name " + farEnd) ||
       !RunQuietly("ip link set " + farEnd + " netns " + m_namespace) || !RunQuietly("ip addr add " + subnet + " dev " + m_hostEnd) ||
       !RunQuietly("ip link set " + m_hostEnd + " up") || !RunQuietly("ip netns exec " + m_namespace + " ip link set " + farEnd + " up"))
      m_unavailable = "the veth pair into the namespace cannot be set up";
}

SilentSubnet::~SilentSubnet()
{
   RunQuietly("ip link del " + m_hostEnd);
   RunQuietly("ip netns del " + m_namespace);
}

InetAddress SilentSubnet::silentAddress(int n) const
{
   return InetAddress(m_network + 2 + static_cast<uint32_t>(n));
}
