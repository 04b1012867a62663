// The data collection configuration one agent gets while it is built: the
// node whose agent caches values walks its own items and then every target
// that may have items for it, and each adds its records at the cursors
// here. The message carries SNMP credentials of the proxied nodes, so it
// is never logged.
//
// Thread-safety: owned by the one thread that synchronises the agent.
#pragma once

#include <cstdint>

class OVCPMessage;

// Where each list of the message starts and how many ids one record takes.
constexpr uint32_t PROXY_ELEMENT_BASE = 0x10000000;
constexpr uint32_t PROXY_ELEMENT_STRIDE = 10;
constexpr uint32_t PROXY_EXTRA_BASE = 0x30000000;
constexpr uint32_t PROXY_EXTRA_STRIDE = 1100;
constexpr uint32_t PROXY_NODE_BASE = 0x60000000;
constexpr uint32_t PROXY_NODE_STRIDE = 50;

struct ProxyInfo
{
   uint32_t proxyId;           // the node whose agent receives the message
   OVCPMessage *msg;
   uint32_t elementFieldId;    // next free record of the element list
   uint32_t extraFieldId;      // next free record of the extra-data list
   uint32_t count;             // elements written, the node's own included
   uint32_t nodeInfoFieldId;   // next free SNMP target record
   uint32_t nodeInfoCount;

   // Cursors after count elements of the node's own.
   ProxyInfo(uint32_t proxyId, OVCPMessage *msg, uint32_t count)
       : proxyId(proxyId), msg(msg), elementFieldId(PROXY_ELEMENT_BASE + count * PROXY_ELEMENT_STRIDE),
         extraFieldId(PROXY_EXTRA_BASE + count * PROXY_EXTRA_STRIDE), count(count), nodeInfoFieldId(PROXY_NODE_BASE), nodeInfoCount(0)
   {
   }
};

// What the receiving agent is to the node that collects for a target.
struct ProxyRoles
{
   bool snmp = false;
   bool backupSnmp = false;
   uint32_t primarySnmpProxy = 0;
   bool modbus = false;
   bool backupModbus = false;
   uint32_t primaryModbusProxy = 0;
};
