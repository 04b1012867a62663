#include "silent-subnet.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// Every name and address below is made of numbers from this process only.
static bool RunQuietly(const std::string &command)
{
   return system((command + " >/dev/null 2>&1").c_str()) == 0;
}

SilentSubnet::SilentSubnet()
    : m_namespace("ovsilent" + std::to_string(getpid())), m_hostEnd("ovs" + std::to_string(getpid())), m_octet(2 * (10 + getpid() % 110))
{
   std::string farEnd = "ovf" + std::to_string(getpid());
   std::string subnet = "198.18." + std::to_string(m_octet) + ".1/23";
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
   int host = n + 2;
   return InetAddress::parse(("198.18." + std::to_string(m_octet + host / 256) + "." + std::to_string(host % 256)).c_str());
}
