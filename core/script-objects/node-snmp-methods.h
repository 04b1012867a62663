// The SNMP methods of the script class "Node": transports to the node's
// agents and the setters of its SNMP credentials and version. Their
// handlers live with the nodes (core/nodes), above this folder.
#pragma once

#include "dctarget-methods.h"

NetObjMethodGroup NodeSnmpMethods();
