// The bit words of a node: the capabilities its configuration poll finds
// (ovcore-objects-node-capabilities.h), the flags an operator sets, the
// state bits of what does not answer, the change bits of its own rows and
// the runtime flags that are never stored.
//
// Thread-safety: constants only.
#pragma once

#include "ovcore-datacoll-target-state.h"
#include "ovcore-objects-node-capabilities.h"
#include "ovcore-objects-pollable.h"

#include <cstdint>

// Node flags (the object flags word): what an operator keeps the server
// off, and how the node is reached.
#define NF_DISABLE_STATUS_POLL 0x00000001u
#define NF_DISABLE_CONF_POLL 0x00000002u
#define NF_DISABLE_DATA_COLLECTION 0x00000004u
#define NF_DISABLE_NETCONF 0x00002000u
#define NF_DISABLE_SMCLP_PROPERTIES 0x00004000u
#define NF_DISABLE_VNC 0x00008000u
// The node is an external gateway, kept out of the zone's address index.
#define NF_EXTERNAL_GATEWAY 0x00010000u
#define NF_DISABLE_DISCOVERY_POLL 0x00020000u
#define NF_DISABLE_TOPOLOGY_POLL 0x00040000u
#define NF_DISABLE_SNMP 0x00080000u
#define NF_DISABLE_AGENT 0x00100000u
#define NF_DISABLE_ICMP 0x00200000u
#define NF_FORCE_ENCRYPTION 0x00400000u
#define NF_DISABLE_ROUTE_POLL 0x00800000u
#define NF_AGENT_OVER_TUNNEL_ONLY 0x01000000u
// The configuration poll keeps the stored SNMP version, port and
// credentials.
#define NF_SNMP_SETTINGS_LOCKED 0x02000000u
#define NF_PING_PRIMARY_IP 0x04000000u
#define NF_DISABLE_ETHERNET_IP 0x08000000u
#define NF_DISABLE_PERF_COUNT 0x10000000u
#define NF_DISABLE_8021X_STATUS_POLL 0x20000000u
#define NF_DISABLE_SSH 0x40000000u
#define NF_DISABLE_MODBUS 0x80000000u

// State flags (the object state word) beside the targets' own
// (ovcore-datacoll-target-state.h): a protocol of the node does not answer.
#define NSF_AGENT_UNREACHABLE 0x00010000u
#define NSF_SNMP_UNREACHABLE 0x00020000u
#define NSF_ETHERNET_IP_UNREACHABLE 0x00040000u
#define NSF_CACHE_MODE_NOT_SUPPORTED 0x00080000u
#define NSF_SNMP_TRAP_FLOOD 0x00100000u
#define NSF_ICMP_UNREACHABLE 0x00200000u
#define NSF_SSH_UNREACHABLE 0x00400000u
#define NSF_MODBUS_UNREACHABLE 0x00800000u
#define NSF_AGENT_RESTART_PENDING 0x02000000u
#define NSF_NETCONF_UNREACHABLE 0x04000000u

// Change flags of a node's own rows: the nodes row and each companion table.
#define CHANGE_NODE_PROPERTIES 0x00000040u
#define CHANGE_SOFTWARE_INVENTORY 0x00002000u
#define CHANGE_HARDWARE_INVENTORY 0x00004000u
#define CHANGE_COMPONENTS 0x00008000u
#define CHANGE_ICMP_POLL_SETTINGS 0x00010000u
#define CHANGE_OSPF_AREAS 0x00400000u
#define CHANGE_OSPF_NEIGHBORS 0x00800000u
#define CHANGE_RADIO_INTERFACES 0x08000000u
#define CHANGE_SNMP_AGENTS 0x80000000u

// Runtime flags, never stored. Bits 0x10 to 0x80 are data collection's.
#define NDF_STATUS_POLL_FORCED 0x00000001u
#define NDF_CONFIGURATION_POLL_FORCED ODF_FORCE_CONFIGURATION_POLL
#define NDF_CONFIGURATION_POLL_PASSED ODF_CONFIGURATION_POLL_PASSED
#define NDF_AWAITING_FIRST_CONF_POLL 0x00000008u
// The next configuration poll reads every capability anew.
#define NDF_RECHECK_CAPABILITIES 0x00010000u
#define NDF_TUNNEL_BIND_PENDING 0x00020000u

// Node state bits.
namespace NodeState
{
// The node's agent cannot cache collected values.
constexpr uint32_t CacheModeNotSupported = NSF_CACHE_MODE_NOT_SUPPORTED;
} // namespace NodeState
