// How a node's command line, NETCONF server and VNC server are reached:
// ports and credentials, and the SM-CLP names and NETCONF capabilities the
// last configuration poll found.
//
// Thread-safety: a member of its node, read and written under the node's
// mutex. The passwords are confidential: handed to the proxy agent only,
// never logged.
#pragma once

#include <cstdint>
#include <ovinetaddr.h>
#include <ovstring.h>
#include <ovstrlist.h>

// Where and as whom a proxy agent reaches the node's SSH or NETCONF server,
// copied at once.
struct NetconfTarget
{
   InetAddress address;
   uint16_t port;
   String login;
   String password;
   uint32_t keyId;
};

struct NodeRemoteAccess
{
   uint16_t sshPort = 22;
   String sshLogin;
   String sshPassword;
   uint32_t sshKeyId = 0;
   uint16_t netconfPort = 830;
   uint16_t vncPort = 5900;
   String vncPassword;
   StringList smclpMetrics;
   StringList netconfCapabilities;
};
