// Access points of Cisco wireless controllers, read the same way from
// AireOS and IOS controllers: one GET of 21 objects per access point gives
// its address, state, name, model, serial and, per radio slot, interface
// type, channel, band code and band type.
#include "cisco.h"

#include <ndd-snmp-get.h>
#include <ovlog.h>
#include <ovsnmp-request.h>

#include <cwchar>
#include <iterator>
#include <memory>
#include <vector>

namespace
{
const wchar_t VENDOR[] = L"Cisco Systems Inc.";

SNMP_ObjectId IndexedObject(std::vector<uint32_t> prefix, const uint32_t *index, int slot = -1)
{
   prefix.insert(prefix.end(), index, index + 6);
   if (slot >= 0)
      prefix.push_back(static_cast<uint32_t>(slot));
   return SNMP_ObjectId(prefix.data(), prefix.size());
}

std::vector<SNMP_ObjectId> AccessPointObjects(const uint32_t *index)
{
   std::vector<SNMP_ObjectId> oids;
   for (uint32_t column : {19, 6, 3, 16, 17})
      oids.push_back(IndexedObject({1, 3, 6, 1, 4, 1, 14179, 2, 2, 1, 1, column}, index));
   for (int slot = 0; slot < 4; slot++)
   {
      oids.push_back(IndexedObject({1, 3, 6, 1, 4, 1, 14179, 2, 2, 2, 1, 2}, index, slot));
      oids.push_back(IndexedObject({1, 3, 6, 1, 4, 1, 14179, 2, 2, 2, 1, 4}, index, slot));
   }
   for (int slot = 0; slot < 4; slot++)
   {
      oids.push_back(IndexedObject({1, 3, 6, 1, 4, 1, 9, 9, 513, 1, 2, 1, 1, 2}, index, slot));
      oids.push_back(IndexedObject({1, 3, 6, 1, 4, 1, 9, 9, 513, 1, 2, 1, 1, 27}, index, slot));
   }
   return oids;
}

const SNMP_Variable *Present(const SNMP_PDU &answer, size_t position)
{
   const SNMP_Variable *v = answer.getVariable(position);
   return (v != nullptr && !v->isException()) ? v : nullptr;
}

String Text(const SNMP_Variable *v, size_t limit)
{
   std::vector<wchar_t> buffer(limit + 1);
   v->getValueAsString(buffer.data(), buffer.size());
   return String(buffer.data());
}

void AddRadios(const SNMP_PDU &answer, const uint32_t *index, AccessPointInfo *ap)
{
   for (int j = 0; j < 4; j++)
   {
      const SNMP_Variable *type = Present(answer, 5 + 2 * j);
      const SNMP_Variable *channel = Present(answer, 6 + 2 * j);
      const SNMP_Variable *bandCode = Present(answer, 13 + 2 * j);
      const SNMP_Variable *bandType = Present(answer, 14 + 2 * j);
      if (type == nullptr && bandCode == nullptr)
         continue;
      RadioInterfaceInfo radio = {};
      radio.index = static_cast<uint32_t>(j);
      swprintf(radio.name, std::size(radio.name), L"slot%u", static_cast<unsigned int>(j));
      for (int i = 0; i < 6; i++)
         radio.bssid[i] = static_cast<uint8_t>(index[i] & 0xFF);
      radio.band = ControllerRadioBand(type, bandCode, bandType);
      if (channel != nullptr)
      {
         radio.channel = static_cast<uint16_t>(channel->getValueAsUInt());
         radio.frequency = WirelessChannelToFrequency(radio.band, radio.channel);
      }
      ap->radioInterfaces.add(radio);
   }
}

uint32_t AddAccessPoint(SNMP_Transport *transport, const SNMP_Variable &row, ObjectArray<AccessPointInfo> *aps)
{
   const SNMP_ObjectId &name = row.getName();
   if (name.length() < 18)
      return SNMP_ERR_SUCCESS;
   const uint32_t *index = name.value() + name.length() - 6;
   auto answer = SnmpGetAll(transport, AccessPointObjects(index));
   if (answer == nullptr)
      return SNMP_ERR_SUCCESS;
   BYTE mac[6] = {};
   row.getRawValue(mac, sizeof(mac));
   const SNMP_Variable *status = answer->getVariable(1);
   auto ap = new AccessPointInfo(0, MacAddress(mac, 6), InetAddress::parse(Text(answer->getVariable(0), 32).cstr()),
                                 (status->getValueAsInt() == 1) ? AP_UP : AP_UNPROVISIONED, Text(answer->getVariable(2), 64).cstr(), VENDOR,
                                 Text(answer->getVariable(3), 64).cstr(), Text(answer->getVariable(4), 64).cstr());
   AddRadios(*answer, index, ap);
   aps->add(ap);
   return SNMP_ERR_SUCCESS;
}

bool IsInteger(const SNMP_Variable *v)
{
   return v != nullptr && v->getType() == ASN_INTEGER;
}
} // namespace

RadioBand ControllerRadioBand(const SNMP_Variable *interfaceType, const SNMP_Variable *bandCode, const SNMP_Variable *bandType)
{
   if (IsInteger(bandCode))
   {
      switch (bandCode->getValueAsInt())
      {
      case 1:
         return RADIO_BAND_2_4_GHZ;
      case 2:
         return RADIO_BAND_5_GHZ;
      case 6:
         return RADIO_BAND_6_GHZ;
      case 7:
         if (IsInteger(bandType) && bandType->getValueAsInt() >= 1 && bandType->getValueAsInt() <= 3)
         {
            static const RadioBand byType[] = {RADIO_BAND_2_4_GHZ, RADIO_BAND_5_GHZ, RADIO_BAND_6_GHZ};
            return byType[bandType->getValueAsInt() - 1];
         }
         break;
      default:
         break;
      }
   }
   if (!IsInteger(interfaceType))
      return RADIO_BAND_UNKNOWN;
   switch (interfaceType->getValueAsInt())
   {
   case 1:
      return RADIO_BAND_2_4_GHZ;
   case 2:
      return RADIO_BAND_5_GHZ;
   default:
      return RADIO_BAND_UNKNOWN;
   }
}

ObjectArray<AccessPointInfo> *ReadControllerAccessPoints(SNMP_Transport *transport)
{
   static const uint32_t apRadioMacColumn[] = {1, 3, 6, 1, 4, 1, 14179, 2, 2, 1, 1, 33};
   auto aps = new ObjectArray<AccessPointInfo>(0, 16, Ownership::True);
   if (SnmpWalk(transport, apRadioMacColumn, std::size(apRadioMacColumn),
                [transport, aps](SNMP_Variable *v) { return AddAccessPoint(transport, *v, aps); }) == SNMP_ERR_SUCCESS)
      return aps;
   delete aps;
   return nullptr;
}

AccessPointState ReadControllerAccessPointState(SNMP_Transport *transport, uint32_t apIndex, const MacAddress &macAddr,
                                                const StructArray<RadioInterfaceInfo> &radios, const wchar_t *tag)
{
   if (radios.size() == 0)
      return AP_UNKNOWN;
   const RadioInterfaceInfo *first = radios.get(0);
   wchar_t bssid[32];
   swprintf(bssid, std::size(bssid), L"%u.%u.%u.%u.%u.%u", first->bssid[0], first->bssid[1], first->bssid[2], first->bssid[3],
            first->bssid[4], first->bssid[5]);
   wchar_t oid[128];
   swprintf(oid, std::size(oid), L".1.3.6.1.4.1.14179.2.2.1.1.6.%ls", bssid);
   int32_t status;
   if (SnmpGetEx(transport, oid, nullptr, 0, &status, sizeof(status), 0) != SNMP_ERR_SUCCESS)
   {
      ovlog_debug_tag(tag, 6, L"Cannot get access point [index=%u, mac=%ls] status from OID %ls", apIndex, macAddr.toString().cstr(), oid);
      return AP_UNKNOWN;
   }
   ovlog_debug_tag(tag, 6, L"Retrieved access point [index=%u, mac=%ls] status %d", apIndex, macAddr.toString().cstr(), status);
   switch (status)
   {
   case 1:
      return AP_UP;
   case 2:
   case 3:
      return AP_UNPROVISIONED;
   default:
      return AP_UNKNOWN;
   }
}
