// What a device driver may use of a managed node: the protocols its
// capabilities allow, an SNMP transport, an interactive SSH session kept
// for the life of the context, and single SSH commands and NETCONF
// requests that go through the node's proxy agents on connections of
// their own. Debug tag "ndd".
//
// A context belongs to one piece of work on one thread.
//
// The port layout lookup reads the device table port_layouts on a pooled
// connection.
//
// The context's methods are defined with the nodes they work on
// (core/nodes/node-device-context.cpp).
#pragma once

#include <ovsrvndd.h>

#include <memory>

class Node;

class NodeDeviceContext : public DeviceContext
{
   std::shared_ptr<Node> m_node;
   std::shared_ptr<SSHInteractiveChannel> m_sshChannel;
   SNMP_Transport *m_snmpTransport;
   bool m_ownsSnmpTransport = false;

   // Null when the device never shows its first prompt.
   std::shared_ptr<SSHInteractiveChannel> openSessionAtPrompt();
   void prepareSession(SSHInteractiveChannel *channel);

 public:
   // A transport given here stays the caller's.
   NodeDeviceContext(const std::shared_ptr<Node> &node, SNMP_Transport *snmpTransport);
   ~NodeDeviceContext() override;
   NodeDeviceContext(const NodeDeviceContext &) = delete;
   NodeDeviceContext &operator=(const NodeDeviceContext &) = delete;

   bool isSSHCommandChannelAvailable() override;
   bool isSSHInteractiveChannelAvailable() override;
   bool isSNMPAvailable() override;
   bool isNETCONFAvailable() override;
   SSHInteractiveChannel *getInteractiveSSH() override;
   bool executeSSHCommand(const char *command, ByteStream *output) override;
   SNMP_Transport *getSNMPTransport() override;
   int executeNETCONFRequests(int count, const char *const *requests, char **responses, uint32_t timeout) override;
};

// Fills the rows and numbering scheme of the layout when the device table
// knows the device; otherwise, and on a database error, false and the layout
// untouched.
bool LookupDevicePortLayout(const SNMP_ObjectId &objectId, NDD_MODULE_LAYOUT *layout);
