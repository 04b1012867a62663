// The method groups of the script class "Node" beyond its flag switches. Their handlers need the
// node class, so they live in the nodes folder above this one and keep the "NetObj" conventions
// (netobj-methods.h): argument errors are script errors, a refused right or a failed operation an
// ordinary false or null.
#pragma once

#include "netobj-methods.h"

class Node;

// The node a script object of the class stands for.
Node &ScriptNodeOf(OVSL_Object *object);

// The inventory texts, expected capabilities, ifXTable usage, poll count and VNC password setters.
NetObjMethodGroup NodeSettingMethods();
// Interface lookups, the port stop list, internal tables and the wake-up packet.
NetObjMethodGroup NodeLookupMethods();
// Web service metrics, definitions and calls under the web service query right.
NetObjMethodGroup NodeWebServiceMethods();
// Transports to the node's SNMP agents and the setters of its SNMP credentials and version.
NetObjMethodGroup NodeSnmpMethods();
// Agent actions, agent metrics, lists and tables and device driver metrics.
NetObjMethodGroup NodeAgentMethods();
// SSH commands and sessions, NETCONF sessions and the running and startup configuration.
NetObjMethodGroup NodeSessionMethods();
