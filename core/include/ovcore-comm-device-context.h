// What a device driver may use of a managed node: the node's SNMP transport
// and the protocols its capabilities allow. So far the context offers the
// transport it was given; SSH sessions and NETCONF requests are not
// available through it yet.
//
// A context belongs to one poll on one thread.
#pragma once

#include "ovcore-nodes-node.h"

#include <ovsrvndd.h>

#include <memory>

class NodeDeviceContext : public DeviceContext
{
   std::shared_ptr<Node> m_node;
   SNMP_Transport *m_snmpTransport; // not owned

 public:
   NodeDeviceContext(const std::shared_ptr<Node> &node, SNMP_Transport *snmpTransport);

   bool isSSHCommandChannelAvailable() override;
   bool isSSHInteractiveChannelAvailable() override;
   bool isSNMPAvailable() override;
   bool isNETCONFAvailable() override;
   SSHInteractiveChannel *getInteractiveSSH() override;
   bool executeSSHCommand(const char *command, ByteStream *output) override;
   SNMP_Transport *getSNMPTransport() override;
   int executeNETCONFRequests(int count, const char *const *requests, char **responses, uint32_t timeout) override;
};
