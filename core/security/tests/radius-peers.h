// The RADIUS servers of the tests, inside the namespace of a SilentSubnet:
// freeradius instances (scripts/radius-test-peer.sh) and the fault server
// (radius-fault-peer.py), each on an address of the subnet of its own and a
// free port, each stopped when its object goes, failed test or not.
#pragma once

#include "network-namespace.h"

#include <string>
#include <sys/types.h>

// The subnet's namespace, where the peers run. The address n of the
// subnet is made a local one there, so that it answers.
class RadiusNetwork
{
 public:
   RadiusNetwork();
   const std::string &unavailable() const { return m_subnet.unavailable(); }
   std::string address(int n) const;
   const std::string &namespaceName() const { return m_subnet.namespaceName(); }

 private:
   SilentSubnet m_subnet;
};

class FreeRadiusPeer
{
 public:
   FreeRadiusPeer(const RadiusNetwork &network, int addressIndex, const char *secret);
   ~FreeRadiusPeer();
   FreeRadiusPeer(const FreeRadiusPeer &) = delete;
   FreeRadiusPeer &operator=(const FreeRadiusPeer &) = delete;

   bool running() const { return m_port != 0; }
   void stop();
   const std::string &address() const { return m_address; }
   int port() const { return m_port; }

 private:
   std::string m_dir;
   std::string m_address;
   int m_port = 0;
};

class RadiusFaultPeer
{
 public:
   RadiusFaultPeer(const RadiusNetwork &network, int addressIndex, const char *secret, const char *fault);
   ~RadiusFaultPeer();
   RadiusFaultPeer(const RadiusFaultPeer &) = delete;
   RadiusFaultPeer &operator=(const RadiusFaultPeer &) = delete;

   bool running() const { return m_port != 0; }
   const std::string &address() const { return m_address; }
   int port() const { return m_port; }

 private:
   std::string m_dir;
   std::string m_address;
   pid_t m_pid = -1;
   int m_port = 0;
};
