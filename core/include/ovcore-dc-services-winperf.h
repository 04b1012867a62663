// The Windows performance objects a node's agent offers, with their
// counters and instances, as the configuration poll reads them and clients
// are sent them. Not built yet: no agent is asked, so no node has a list.
//
// Thread-safety: a list belongs to its node and is replaced whole.
#pragma once

#include <ovarray.h>

#include <cstdint>

class AgentConnection;
class Node;
class OVCPMessage;

class WinPerfObject
{
 public:
   // A new list for the caller, or null when the agent gives none.
   static ObjectArray<WinPerfObject> *getWinPerfObjectsFromNode(Node *node, AgentConnection *connection);
   // The object from base on; returns the next free field id.
   uint32_t fillMessage(OVCPMessage *msg, uint32_t baseId) const;
};
