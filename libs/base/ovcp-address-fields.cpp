// Address-like fields of OVCPMessage: IP addresses in their own field type,
// MAC addresses and GUIDs as byte strings.
#include "ovcp-address-value.h"
#include "ovcp.h"
#include "ovinetaddr.h"
#include "ovmacaddr.h"
#include "ovuuid.h"

#include <arpa/inet.h>

namespace
{
constexpr uint8_t WIRE_FAMILY_NONE = 0;
constexpr uint8_t WIRE_FAMILY_IPV4 = 4;
constexpr uint8_t WIRE_FAMILY_IPV6 = 6;
}

bool IsValidInetAddressValue(const uint8_t *value)
{
   switch (value[0])
   {
      case WIRE_FAMILY_NONE:
         return true;
      case WIRE_FAMILY_IPV4:
         return value[1] <= 32;
      case WIRE_FAMILY_IPV6:
         return value[1] <= 128;
      default:
         return false;
   }
}

void EncodeInetAddressValue(const InetAddress &address, uint8_t *value)
{
   memset(value, 0, OVCP_INETADDR_VALUE_SIZE);
   switch (address.getFamily())
   {
      case AF_INET:
      {
         value[0] = WIRE_FAMILY_IPV4;
         uint32_t v4 = htonl(address.getAddressV4());
         memcpy(value + 4, &v4, 4);
         break;
      }
      case AF_INET6:
         value[0] = WIRE_FAMILY_IPV6;
         memcpy(value + 4, address.getAddressV6(), 16);
         break;
      default:
         return;
   }
   value[1] = static_cast<uint8_t>(address.getMaskBits());
}

InetAddress DecodeInetAddressValue(const uint8_t *value)
{
   switch (value[0])
   {
      case WIRE_FAMILY_IPV4:
      {
         uint32_t v4;
         memcpy(&v4, value + 4, 4);
         return InetAddress(ntohl(v4), value[1]);
      }
      case WIRE_FAMILY_IPV6:
         return InetAddress(value + 4, value[1]);
      default:
         return InetAddress();
   }
}

void OVCPMessage::setField(uint32_t fieldId, const InetAddress &address)
{
   OVCPField &f = fieldForWrite(fieldId, OVCP_DT_INETADDR);
   f.data.resize(OVCP_INETADDR_VALUE_SIZE);
   EncodeInetAddressValue(address, f.data.data());
}

void OVCPMessage::setField(uint32_t fieldId, const MacAddress &address)
{
   setField(fieldId, address.value(), address.length());
}

void OVCPMessage::setField(uint32_t fieldId, const uuid &guid)
{
   setField(fieldId, guid.getValue(), sizeof(uuid_t));
}

InetAddress OVCPMessage::getFieldAsInetAddress(uint32_t fieldId) const
{
   const OVCPField *f = find(fieldId);
   if (f == nullptr)
      return InetAddress();
   if (f->type == OVCP_DT_INETADDR)
      return DecodeInetAddressValue(f->data.data());
   if (f->type == OVCP_DT_INT32)
      return InetAddress(static_cast<uint32_t>(f->value.i32));
   return InetAddress();
}

MacAddress OVCPMessage::getFieldAsMacAddress(uint32_t fieldId) const
{
   size_t size;
   const uint8_t *data = getBinaryFieldPtr(fieldId, &size);
   if (data == nullptr || size == 0 || size > MAC_ADDR_MAX_LENGTH)
      return MacAddress::NONE;
   return MacAddress(data, size);
}

uuid OVCPMessage::getFieldAsGUID(uint32_t fieldId) const
{
   return OVCPFieldAsGUID(find(fieldId));
}

uuid OVCPFieldAsGUID(const OVCPField *f)
{
   size_t size;
   const uint8_t *data = OVCPBinaryFieldPtr(f, &size);
   if (data == nullptr || size != sizeof(uuid_t))
      return uuid::NULL_UUID;
   return uuid(data);
}
