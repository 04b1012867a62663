// The Windows performance objects a node's agent offers, with their
// counters and instances, as the configuration poll reads them and clients
// are sent them.
//
// Thread-safety: a list belongs to its node and is replaced whole.
#pragma once

#include <ovarray.h>
#include <ovstring.h>
#include <ovstrlist.h>

#include <cstdint>

class AgentConnection;
class NetObj;
class OVCPMessage;

class WinPerfObject
{
 public:
   explicit WinPerfObject(const wchar_t *name) : m_name(name) {}

   // A new list for the caller from the agent of that node, in the agent's order, without the objects
   // whose counters or instances cannot be read; null when the agent lists
   // none or none can be read.
   static ObjectArray<WinPerfObject> *getWinPerfObjectsFromNode(const NetObj *node, AgentConnection *connection);
   // Adds the object's counters and instances; false at the first agent
   // error, with what was read so far kept.
   bool readDataFromAgent(AgentConnection *connection);
   // The name, the counter and instance counts, then the counters and the
   // instances from base on; returns the next free field id.
   uint32_t fillMessage(OVCPMessage *msg, uint32_t baseId) const;

   const String &getName() const { return m_name; }
   const StringList &getCounters() const { return m_counters; }
   const StringList &getInstances() const { return m_instances; }

 private:
   String m_name;
   StringList m_counters;
   StringList m_instances;
};
