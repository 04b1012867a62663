// IgniteNet radios: the exact rating and interface states from ifTable,
// an admin status of 0 (or none) counting as up.
#include "ignitenet.h"

#include <ovsnmp-oid.h>
#include <ovsnmp-request.h>
#include <ovversion.h>

#include <cwchar>
#include <iterator>

namespace
{
// The column's object for the interface; 0 when the read fails.
int32_t ReadStatus(SNMP_Transport *transport, uint32_t column, uint32_t ifIndex, int suffixLength, const uint32_t *suffix)
{
   // Without a table suffix the instance is the plain ifIndex. With one, ifIndex is ignored and
   // the suffix takes its place: column 7 with suffix {1, 2} reads .1.3.6.1.2.1.2.2.1.7.1.2.
   wchar_t oid[256];
   if (suffixLength <= 0)
   {
      swprintf(oid, std::size(oid), L".1.3.6.1.2.1.2.2.1.%u.%u", column, ifIndex);
   }
   else
   {
      wchar_t suffixText[128];
      SnmpConvertOIDToTextW(static_cast<size_t>(suffixLength), suffix, suffixText, std::size(suffixText));
      // The separating dot is added only if the converted suffix does not begin with one, so the
      // OID gets exactly one there.
      swprintf(oid, std::size(oid), L".1.3.6.1.2.1.2.2.1.%u%ls%ls", column, (suffixText[0] == L'.') ? L"" : L".", suffixText);
   }
   int32_t value = 0;
   // A failed read and a real 0 look the same to the caller, which makes them up for the admin
   // status and unknown for the oper status.
   if (SnmpGetEx(transport, oid, nullptr, 0, &value, sizeof(value), 0) != SNMP_ERR_SUCCESS)
      value = 0;
   return value;
}
} // namespace

const wchar_t *IgniteNetDriver::getName() const
{
   return L"IGNITENET";
}

const wchar_t *IgniteNetDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int IgniteNetDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t id[] = {1, 3, 6, 1, 4, 1, 47307};
   // The length is compared as well, so an object below the prefix, such as .1.3.6.1.4.1.47307.1,
   // rates 0.
   return (oid.length() == std::size(id) && oid.compare(id, std::size(id)) == SNMP_OID_EQUAL) ? 254 : 0;
}

bool IgniteNetDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

// Speed is handed on only when the oper status is 1 or 3. On the other paths the caller's value
// stays as it was, so it must be set before the call.
void IgniteNetDriver::getInterfaceState(DeviceContext *context, NObject *node, DriverData *driverData, uint32_t ifIndex, const wchar_t *ifName,
                                        uint32_t ifType, int ifTableSuffixLength, const uint32_t *ifTableSuffix,
                                        InterfaceAdminState *adminState, InterfaceOperState *operState, uint64_t *speed)
{
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
   {
      *adminState = IF_ADMIN_STATE_UNKNOWN;
      *operState = IF_OPER_STATE_UNKNOWN;
      return;
   }
   int32_t admin = ReadStatus(transport, 7, ifIndex, ifTableSuffixLength, ifTableSuffix);
   // These admin values settle both states without a second request: 2 gives down and down, while
   // 4 or -1 gives unknown and unknown. The values 0, 1 and 3 go on to the oper status.
   if (admin == 2 || admin > 3 || admin < 0)
   {
      *adminState = (admin == 2) ? IF_ADMIN_STATE_DOWN : IF_ADMIN_STATE_UNKNOWN;
      *operState = (admin == 2) ? IF_OPER_STATE_DOWN : IF_OPER_STATE_UNKNOWN;
      return;
   }
   *adminState = (admin == 3) ? IF_ADMIN_STATE_TESTING : IF_ADMIN_STATE_UP;
   int32_t oper = ReadStatus(transport, 8, ifIndex, ifTableSuffixLength, ifTableSuffix);
   switch (oper)
   {
      case 1:
      case 3:
         *operState = (oper == 1) ? IF_OPER_STATE_UP : IF_OPER_STATE_TESTING;
         NetworkDeviceDriver::getInterfaceSpeed(transport, ifIndex, ifTableSuffixLength, ifTableSuffix, speed);
         break;
      // In IF-MIB 2 is down and 7 is lowerLayerDown; both are reported as down. Dormant (5) and
      // the 0 of a failed read reach the default.
      case 2:
      case 7:
         *operState = IF_OPER_STATE_DOWN;
         break;
      default:
         *operState = IF_OPER_STATE_UNKNOWN;
         break;
   }
}
