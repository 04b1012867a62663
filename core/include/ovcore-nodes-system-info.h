// What a node is, as its configuration poll found it: its type and
// hypervisor, vendor, product and serial number, and the system
// description, contact and location its agent or SNMP reported. Stored
// with the node.
//
// Thread-safety: a member of its node, read and written under the node's
// mutex; the shared texts hand out copies that stay valid after it.
#pragma once

#include <cstdint>
#include <ovsharedstring.h>
#include <ovstring.h>

// What a node is (node_type).
enum NodeType : int32_t
{
   NODE_TYPE_UNKNOWN = 0,
   NODE_TYPE_PHYSICAL = 1,
   NODE_TYPE_VIRTUAL = 2,
   NODE_TYPE_CONTROLLER = 3,
   NODE_TYPE_CONTAINER = 4,
   NODE_TYPE_COUNT
};

struct NodeSystemInfo
{
   uint32_t nodeType = 0;
   String nodeSubType;
   String hypervisorType;
   SharedString hypervisorInfo;
   SharedString vendor;
   SharedString productName;
   SharedString productVersion;
   SharedString productCode;
   SharedString serialNumber;
   // One line of text (the agent's "System.Uname" or sysDescr).
   String sysDescription;
   String sysContact;
   String sysLocation;
};
