// The device context of a device that has no node yet, handed to a driver
// while it is chosen or analyses the device: SNMP over a bare transport
// and nothing else; the driver tests and benchmark use it as such a device.
//
// Ownership: the transport stays the caller's and outlives the context.
#pragma once

#include <ovsrvndd.h>

class SnmpDeviceContext : public DeviceContext
{
   SNMP_Transport *m_transport;

 public:
   explicit SnmpDeviceContext(SNMP_Transport *transport) : m_transport(transport) {}

   bool isSSHCommandChannelAvailable() override { return false; }
   bool isSSHInteractiveChannelAvailable() override { return false; }
   bool isSNMPAvailable() override { return m_transport != nullptr; }
   bool isNETCONFAvailable() override { return false; }
   SSHInteractiveChannel *getInteractiveSSH() override { return nullptr; }
   bool executeSSHCommand(const char *, ByteStream *) override { return false; }
   SNMP_Transport *getSNMPTransport() override { return m_transport; }
   // Every response none, and the error value 0xFFFFFFFF.
   int executeNETCONFRequests(int count, const char *const *requests, char **responses, uint32_t timeout) override;
};
