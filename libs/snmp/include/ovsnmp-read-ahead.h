// Answers read ahead of the GETs that will ask for them. A poll about to send
// one agent many small GETs (a few objects for each of a switch's ports)
// reads all their objects first in a few large requests; each small GET whose
// every object was read is then answered from those answers, without a round
// trip. SNMPv2 agents answer each object of a GET on its own, so an object's
// answer does not depend on the request that carried it; only answers that
// came without an error status are kept. Not thread-safe: it belongs to the
// transport of one poll (SNMP_Transport::readAhead).
#pragma once
#include "ovsnmp-oid.h"
#include "ovsnmp-pdu.h"
#include "ovsnmp-variable.h"
#include <map>
#include <vector>

class SNMP_Transport;

class SNMP_ReadAhead
{
 public:
   // Reads the objects in GETs of at most perRequest objects. A GET the agent
   // answers with an error status (SNMPv1's noSuchName for one missing
   // object, tooBig) leaves its objects unread; the first that fails outright
   // (a time-out) ends the reading, so that a silent agent costs one time-out.
   void read(SNMP_Transport *transport, const std::vector<SNMP_ObjectId> &objects, size_t perRequest);
   // The response to a GET whose every object was read, the objects in the
   // request's order (the caller owns it); null for any other request.
   SNMP_PDU *answer(const SNMP_PDU &request) const;
   size_t size() const { return m_answers.size(); }

 private:
   // False when the request failed outright.
   bool readRequest(SNMP_Transport *transport, std::vector<SNMP_ObjectId>::const_iterator first,
                    std::vector<SNMP_ObjectId>::const_iterator last);

   std::map<SNMP_ObjectId, SNMP_Variable> m_answers;
};
