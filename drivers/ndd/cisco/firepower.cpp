// Cisco Firepower appliances: recognised and described by their sysDescr
// ("Cisco Firepower Threat Defense, Version 6.4.0 ..."), serial number from
// the first entity.
#include "cisco.h"

#include <ovlog.h>
#include <ovsnmp-request.h>
#include <ovtext.h>
#include <ovversion.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <iterator>

namespace
{
// Where ", Version" begins in the text, compared without regard to case; null when it does not.
const wchar_t *FindVersionMark(const wchar_t *text)
{
   // The mark stays in lower case because only the characters of the text are folded in the
   // comparison.
   static const wchar_t mark[] = L", version";
   for (const wchar_t *p = text; *p != 0; p++)
   {
      size_t i = 0;
      // Stopping at the end of the text keeps the scan inside it; reaching the end of the mark is
      // what counts as a match.
      while (mark[i] != 0 && p[i] != 0 && towlower(p[i]) == mark[i])
         i++;
      if (mark[i] == 0)
         return p;
   }
   return nullptr;
}
} // namespace

const wchar_t *CiscoFirepowerDriver::getName() const
{
   return L"CISCO-FIREPOWER";
}

const wchar_t *CiscoFirepowerDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int CiscoFirepowerDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   // This accepts any Cisco product identifier, so the decision rests on the sysDescr test in
   // isDeviceSupported.
   return IsCiscoProductId(oid) ? 200 : 0;
}

bool CiscoFirepowerDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   wchar_t sysDescr[1024];
   if (!ReadSysDescr(context->getSNMPTransport(), sysDescr, std::size(sysDescr)))
      return false;
   ovlog_debug_tag(L"ndd.cisco.firepower", 5, L"sysDescr=\"%ls\"", sysDescr);
   // 15 is the length of "Cisco Firepower", so whatever follows that start is ignored.
   return wcsncasecmp(sysDescr, L"Cisco Firepower", 15) == 0;
}

bool CiscoFirepowerDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   wcslcpy(hwInfo->vendor, L"Cisco Systems Inc.", std::size(hwInfo->vendor));
   SNMP_Transport *transport = context->getSNMPTransport();
   wchar_t sysDescr[1024];
   // An unreadable sysDescr is no failure: the vendor is already set, and the other fields stay as
   // the caller passed them.
   if (!ReadSysDescr(transport, sysDescr, std::size(sysDescr)))
      return true;
   const wchar_t *mark = FindVersionMark(sysDescr);
   if (mark == nullptr)
   {
      wcslcpy(hwInfo->productName, sysDescr, std::size(hwInfo->productName));
   }
   else
   {
      // The size counts the terminator: in "Cisco Firepower Threat Defense, Version 6.4.0" the
      // mark is at offset 30, so size 31 copies the 30 characters before the comma.
      wcslcpy(hwInfo->productName, sysDescr, std::min<size_t>(mark - sysDescr + 1, std::size(hwInfo->productName)));
      // Ten characters are the nine of the mark and the space behind it. If the text ends right
      // after the mark, the version points at the terminator and comes out empty.
      const wchar_t *version = (wcslen(mark) >= 10) ? mark + 10 : mark + wcslen(mark);
      const wchar_t *comma = wcschr(version, L',');
      // The version runs to the next comma or the end of the text: "6.4.0, x" gives length 5.
      size_t length = (comma != nullptr) ? static_cast<size_t>(comma - version) : wcslen(version);
      wcslcpy(hwInfo->productVersion, version, std::min<size_t>(length + 1, std::size(hwInfo->productVersion)));
   }
   // The result is not checked, so a device that does not answer still reports its name and
   // version.
   SnmpGetEx(transport, L".1.3.6.1.2.1.47.1.1.1.1.11.1", nullptr, 0, hwInfo->serialNumber, sizeof(hwInfo->serialNumber), SG_STRING_RESULT);
   return true;
}
