// What the generic driver's SNMP bodies share: the node label of their debug lines, a GET of
// several objects in one request, and instance and address arithmetic on object ids.
#include "ndd-generic.h"

#include <ovtext.h>

#include <cwchar>

// Turns nodes, object ids and index elements into the labels, requests and addresses the SNMP
// readers need. Inputs are left unchanged: ids are copied before an element is replaced or added.
// The label puts the name first, so a very long name pushes out part or all of the id.
NodeLabel::NodeLabel(const NObject *node)
{
   wchar_t id[16];
   // The largest id gives " [4294967295]", 13 characters and the terminator, which fits in 16.
   swprintf(id, 16, L" [%u]", node->getId());
   wcslcpy(m_text, node->getName(), 128);
   wcslcat(m_text, id, 128);
}

uint32_t SnmpGetObjects(SNMP_Transport *transport, std::initializer_list<SNMP_ObjectId> objects, SNMP_PDU **response)
{
   SNMP_PDU request(SNMP_GET_REQUEST, SnmpNewRequestId(), transport->getSnmpVersion());
   for (const SNMP_ObjectId &oid : objects)
      request.bindVariable(new SNMP_Variable(oid));
   return transport->doRequest(&request, response);
}

SNMP_ObjectId OidWithColumn(const SNMP_ObjectId &instance, size_t columnIndex, uint32_t column)
{
   SNMP_ObjectId oid(instance);
   oid.changeElement(columnIndex, column);
   return oid;
}

SNMP_ObjectId InterfaceInstance(const SNMP_ObjectId &column, uint32_t ifIndex, int suffixLength, const uint32_t *suffix)
{
   SNMP_ObjectId oid(column);
   // The suffix takes the place of ifIndex rather than following it: for a column ending in 8,
   // index 5 gives 8.5, while the suffix {1, 5} gives 8.1.5.
   if (suffixLength > 0)
      oid.extend(suffix, suffixLength);
   else
      oid.extend(ifIndex);
   return oid;
}

InetAddress InetAddressFromElements(const uint32_t *elements, size_t available, size_t addressBytes)
{
   uint8_t bytes[16] = {};
   for (size_t i = 0; i < addressBytes && i < available; i++)
      bytes[i] = static_cast<uint8_t>(elements[i]);
   // The first element is the most significant byte: {192, 168, 1, 5} becomes 0xC0A80105, and with
   // only three elements available the result is 192.168.1.0.
   if (addressBytes == 4)
      return InetAddress(static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
                         static_cast<uint32_t>(bytes[2]) << 8 | bytes[3]);
   return InetAddress(bytes);
}
