// The request and value forms both Cambium families share.
#include "cambium.h"

#include <ndd-snmp-get.h>
#include <ovlog.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-pdu.h>

std::unique_ptr<SNMP_PDU> CambiumGet(SNMP_Transport *transport, const std::vector<SNMP_ObjectId> &objects, const wchar_t *where,
                                     uint32_t *requestResult)
{
   uint32_t rc;
   auto answer = SnmpGetAll(transport, objects, false, &rc);
   if (requestResult != nullptr)
      *requestResult = rc;
   if (answer == nullptr && rc == SNMP_ERR_SUCCESS)
      ovlog_debug_tag(DEBUG_TAG_CAMBIUM, 4, L"Malformed device response in %ls", where);
   return answer;
}

String CambiumText(const SNMP_Variable *v, size_t limit)
{
   std::vector<wchar_t> buffer(limit + 1);
   v->getValueAsString(buffer.data(), buffer.size());
   return String(buffer.data());
}

InetAddress StationAddress(const InetAddress &address)
{
   if (address.getFamily() != AF_INET)
      return InetAddress(static_cast<uint32_t>(0), 32);
   InetAddress v4(address);
   v4.setMaskBits(32);
   return v4;
}
