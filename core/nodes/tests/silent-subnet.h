// A subnet on which no address answers: a network namespace joined to this
// host by a veth pair; packets to the subnet go into the namespace, which
// drops them without a word. The default /23 lies in 198.18.0.0/16, larger
// ones in 198.19.0.0/16. Named after the process, so concurrent runs do not
// meet. Needs root (ip netns); unavailable() tells why not.
#pragma once

#include <ovinetaddr.h>

#include <string>

class SilentSubnet
{
 public:
   // prefixLength 16 to 23.
   explicit SilentSubnet(int prefixLength = 23);
   ~SilentSubnet();
   SilentSubnet(const SilentSubnet &) = delete;
   SilentSubnet &operator=(const SilentSubnet &) = delete;

   // Empty when the subnet is there, else the reason it is not.
   const std::string &unavailable() const { return m_unavailable; }
   // Of the default /23.
   static constexpr int SILENT_ADDRESSES = 508;
   // The addresses that never answer: all but the four of the veth pair's
   // /30 at the start.
   int silentAddresses() const { return (1 << (32 - m_prefixLength)) - 4; }
   // The n-th address (0 to silentAddresses() - 1) after the veth pair's.
   InetAddress silentAddress(int n) const;

 private:
   std::string m_namespace;
   std::string m_hostEnd;
   int m_prefixLength;
   // The network address, host byte order.
   uint32_t m_network;
   std::string m_unavailable;
};
