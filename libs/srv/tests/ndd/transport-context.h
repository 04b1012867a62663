// A device context that offers one SNMP transport (or none) and nothing
// else, for the generic driver tests and the driver benchmark.
#pragma once

#include <ovsrvndd.h>

class TransportContext : public DeviceContext
{
   SNMP_Transport *m_transport;

 public:
   explicit TransportContext(SNMP_Transport *transport) : m_transport(transport) {}
   bool isSSHCommandChannelAvailable() override { return false; }
   bool isSSHInteractiveChannelAvailable() override { return false; }
   bool isSNMPAvailable() override { return m_transport != nullptr; }
   bool isNETCONFAvailable() override { return false; }
   SSHInteractiveChannel *getInteractiveSSH() override { return nullptr; }
   bool executeSSHCommand(const char *, ByteStream *) override { return false; }
   SNMP_Transport *getSNMPTransport() override { return m_transport; }
   int executeNETCONFRequests(int, const char *const *, char **, uint32_t) override { return 0; }
};
