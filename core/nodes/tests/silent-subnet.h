// A subnet on which no address answers: a network namespace joined to this
// host by a veth pair whose host end holds 198.18.N.1/23 and whose far end
// holds nothing, so pings to the other addresses of the subnet go into the
// namespace and never come back. Named after the process, so concurrent
// runs do not meet. Needs root (ip netns); unavailable() tells why not.
#pragma once

#include <ovinetaddr.h>

#include <string>

class SilentSubnet
{
 public:
   SilentSubnet();
   ~SilentSubnet();
   SilentSubnet(const SilentSubnet &) = delete;
   SilentSubnet &operator=(const SilentSubnet &) = delete;

   // Empty when the subnet is there, else the reason it is not.
   const std::string &unavailable() const { return m_unavailable; }
   static constexpr int SILENT_ADDRESSES = 509;
   // The n-th address (0 to SILENT_ADDRESSES - 1) after the host end's,
   // which never answers.
   InetAddress silentAddress(int n) const;

 private:
   std::string m_namespace;
   std::string m_hostEnd;
   int m_octet;
   std::string m_unavailable;
};
