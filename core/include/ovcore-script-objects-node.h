// The script class "Node" of node objects. Besides what "DataCollectionTarget"
// answers, every node attribute: capabilities, identity, agent, SNMP,
// EtherNet/IP, Modbus, NETCONF and SSH state, proxies, placement, related
// objects and collections (an attribute a base class answers wins, custom
// attributes come last); the switches of the node's polling and protocol
// flags (enableAgent, enableSnmp, ...) and the method
// getInstalledPackages([filter[, isRegex]]). It reads the node, so the nodes
// folder above builds it (core/nodes/node-script-class.cpp); it is declared
// here for the folders below that name the class.
//
// Thread-safety: one instance shared by every VM, as all script classes.
#pragma once

#include "ovcore-script-objects-dctarget.h"

class OVSL_NodeClass : public OVSL_DCTargetClass
{
 public:
   OVSL_NodeClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
};

extern OVSL_NodeClass g_ovslNodeClass;
