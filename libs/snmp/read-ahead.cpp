// Reading ahead: the objects read in GETs of the given size, answers without an error kept by
// name, and a later GET answered from them when every one of its objects was read.
#include "ovsnmp-read-ahead.h"
#include "ovsnmp-request.h"
#include "ovsnmp-transport.h"
#include <algorithm>

// Serves GETs from memory once their objects have been fetched in batches. read() cuts the list
// into slices and passes each to readRequest(), which sends one GET and stores the returned
// variables in m_answers; answer() later builds a response from that map without using a
// transport. A transport failure ends the reading, but what earlier slices brought stays usable.
void SNMP_ReadAhead::read(SNMP_Transport *transport, const std::vector<SNMP_ObjectId> &objects, size_t perRequest)
{
   // With a size of 0, start would never advance. Five objects and a size of 2 give the slices
   // 0-1, 2-3 and 4.
   perRequest = std::max<size_t>(perRequest, 1);
   for (size_t start = 0; start < objects.size(); start += perRequest)
   {
      size_t end = std::min(start + perRequest, objects.size());
      if (!readRequest(transport, objects.begin() + start, objects.begin() + end))
         return;
   }
}

bool SNMP_ReadAhead::readRequest(SNMP_Transport *transport, std::vector<SNMP_ObjectId>::const_iterator first,
                                 std::vector<SNMP_ObjectId>::const_iterator last)
{
   SNMP_PDU request(SNMP_GET_REQUEST, SnmpNewRequestId(), transport->getSnmpVersion());
   for (auto object = first; object != last; ++object)
      request.bindVariable(new SNMP_Variable(*object));
   SNMP_PDU *response = nullptr;
   if (transport->doRequest(&request, &response) != SNMP_ERR_SUCCESS)
      return false;
   // An agent error costs this slice its answers but still returns true, so read() goes on. Equal
   // counts make index i valid in both PDUs.
   if (response->getErrorCode() == SNMP_PDU_ERR_SUCCESS && response->getNumVariables() == request.getNumVariables())
   {
      for (size_t i = 0; i < response->getNumVariables(); i++)
      {
         const SNMP_Variable *variable = response->getVariable(i);
         if (variable->getName().equals(request.getVariable(i)->getName()))
            m_answers.insert_or_assign(variable->getName(), *variable);
      }
   }
   delete response;
   return true;
}

SNMP_PDU *SNMP_ReadAhead::answer(const SNMP_PDU &request) const
{
   if (request.getCommand() != SNMP_GET_REQUEST || request.getNumVariables() == 0)
      return nullptr;
   // All or nothing: a single object that was not kept gives nullptr, before any response is
   // allocated.
   for (size_t i = 0; i < request.getNumVariables(); i++)
      if (m_answers.count(request.getVariable(i)->getName()) == 0)
         return nullptr;
   auto *response = new SNMP_PDU(SNMP_RESPONSE, request.getRequestId(), request.getVersion());
   for (size_t i = 0; i < request.getNumVariables(); i++)
      response->bindVariable(new SNMP_Variable(m_answers.at(request.getVariable(i)->getName())));
   return response;
}
