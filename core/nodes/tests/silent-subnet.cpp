// A subnet on which no address answers, for the tests: a network namespace per process whose
// routes send every packet to the subnet into a blackhole.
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

// The host end holds the first address of a /30 at the start of the
// subnet, the far end the second; the whole subnet is routed to the far end,
// which forwards it into a blackhole, so no address answers, not even with
// an error, and this host keeps one neighbour entry only.
SilentSubnet::SilentSubnet(int prefixLength)
    : m_namespace("ovsilent" + std::to_string(getpid())), m_hostEnd("ovs" + std::to_string(getpid())), m_prefixLength(prefixLength),
      m_network(SilentNetwork(prefixLength))
{
   std::string farEnd = "ovf" + std::to_string(getpid());
   char text[64];
   std::string hostAddress = std::string(InetAddress(m_network + 1).toStringA(text)) + "/30";
   std::string farAddress = std::string(InetAddress(m_network + 2).toStringA(text));
   std::string subnet = std::string(InetAddress(m_network).toStringA(text)) + "/" + std::to_string(prefixLength);
   std::string inNamespace = "ip netns exec " + m_namespace + " ";
   if (!RunQuietly("ip netns add " + m_namespace))
   {
      m_unavailable = "no network namespace can be made here (ip netns add failed; root is needed)";
      return;
   }
   if (!RunQuietly("ip link add " + m_hostEnd + " type veth peer name " + farEnd) ||
       !RunQuietly("ip link set " + farEnd + " netns " + m_namespace) || !RunQuietly("ip addr add " + hostAddress + " dev " + m_hostEnd) ||
       !RunQuietly("ip link set " + m_hostEnd + " up") || !RunQuietly(inNamespace + "ip addr add " + farAddress + "/30 dev " + farEnd) ||
       !RunQuietly(inNamespace + "ip link set " + farEnd + " up") || !RunQuietly(inNamespace + "sysctl -w net.ipv4.ip_forward=1") ||
       !RunQuietly(inNamespace + "ip route add blackhole " + subnet) ||
       !RunQuietly("ip route add " + subnet + " via " + farAddress + " dev " + m_hostEnd))
      m_unavailable = "the veth pair into the namespace cannot be set up";
}

SilentSubnet::~SilentSubnet()
{
   RunQuietly("ip link del " + m_hostEnd);
   RunQuietly("ip netns del " + m_namespace);
}

InetAddress SilentSubnet::silentAddress(int n) const
{
   return InetAddress(m_network + 4 + static_cast<uint32_t>(n));
}
