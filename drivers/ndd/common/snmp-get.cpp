// Whole-row GETs and mask prefix lengths for the driver libraries.
#include "ndd-snmp-get.h"

std::unique_ptr<SNMP_PDU> SnmpGetAnswer(SNMP_Transport *transport, const std::vector<SNMP_ObjectId> &objects, uint32_t *requestResult,
                                        int numRetries)
{
   SNMP_PDU request(SNMP_GET_REQUEST, SnmpNewRequestId(), transport->getSnmpVersion());
   for (const SNMP_ObjectId &oid : objects)
      request.bindVariable(new SNMP_Variable(oid));
   SNMP_PDU *response = nullptr;
   uint32_t rc = transport->doRequest(&request, &response, 0, numRetries);
   if (requestResult != nullptr)
      *requestResult = rc;
   if (rc == SNMP_ERR_SUCCESS)
      return std::unique_ptr<SNMP_PDU>(response);
   delete response;
   return nullptr;
}

std::unique_ptr<SNMP_PDU> SnmpGetAll(SNMP_Transport *transport, const std::vector<SNMP_ObjectId> &objects, bool valuesRequired,
                                     uint32_t *requestResult, int numRetries)
{
   std::unique_ptr<SNMP_PDU> answer = SnmpGetAnswer(transport, objects, requestResult, numRetries);
   if (answer == nullptr)
      return nullptr;
   if (answer->getNumVariables() != objects.size())
      return nullptr;
   for (size_t i = 0; valuesRequired && i < answer->getNumVariables(); i++)
   {
      if (answer->getVariable(i)->isException())
         return nullptr;
   }
   return answer;
}

int MaskPrefixLength(uint32_t mask)
{
   if (mask == 0)
      return 0;
   int zeros = 0;
   for (; (mask & 1) == 0; mask >>= 1)
      zeros++;
   return 32 - zeros;
}
