// The prefix test of driver ratings.
#include "ndd-oid.h"

bool IsUnderPrefix(const SNMP_ObjectId &oid, const uint32_t *prefix, size_t prefixLength)
{
   if (oid.length() < prefixLength)
      return false;
   int relation = oid.compare(prefix, prefixLength);
   return relation == SNMP_OID_EQUAL || relation == SNMP_OID_LONGER;
}
