// The credentials an agent's relayed SNMPv3 traps are parsed with, kept
// localised to the sending engine: localising a password costs a megabyte
// of hashing, which would otherwise be paid again for every trap.
//
// One entry: a relay serves mostly one device at a time, and a change of
// the node's credentials or of the engine replaces it. Not thread-safe: the
// agent connection handles its relayed packets one at a time.
#pragma once

#include <ovsnmp.h>

#include <cstdint>
#include <memory>

class TrapContextCache
{
 public:
   // The context to parse a packet of that engine with: current itself for
   // a packet that names no engine or a context without USM, else a copy
   // localised to the engine, kept while node and credentials stay.
   SNMP_SecurityContext *contextFor(uint32_t nodeId, SNMP_SecurityContext *current, const SNMP_Engine &engine);

 private:
   uint32_t m_nodeId = 0;
   std::unique_ptr<SNMP_SecurityContext> m_localised;
};
