// The wireless tests' helpers: the stub bridge module loaded once with its script functions,
// and builders of radios, MAC addresses and reported access points.
#include "wireless-fixture.h"

#include <ovtext.h>

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>

WirelessBridgeScript &WirelessBridge()
{
   static const OVMODULE *loaded = nullptr;
   // This runs on every call, not only the first, so that the module is listed again after a store
   // reset. The function pointers below are resolved once and kept.
   const OVMODULE &module = LoadTestModule(loaded, L"" WIRELESS_BRIDGE_MODULE, L"WLTEST");
   static WirelessBridgeScript script{
       TestModuleFunction<decltype(WirelessBridgeScript::setAccessPoints)>(module, "WirelessTestBridgeSetAccessPoints"),
       TestModuleFunction<decltype(WirelessBridgeScript::setStations)>(module, "WirelessTestBridgeSetStations"),
       TestModuleFunction<decltype(WirelessBridgeScript::setState)>(module, "WirelessTestBridgeSetState")};
   return script;
}

RadioInterfaceInfo TestRadio(uint32_t index, const wchar_t *name, uint8_t lastBssidByte)
{
   RadioInterfaceInfo radio = {};
   radio.index = index;
   // Keeps the interface index apart from the radio index: radio 2 gets 102.
   radio.ifIndex = 100 + index;
   wcslcpy(radio.name, name, 64);
   // The second byte differs from that of TestMac, so a BSSID never equals an access point's own
   // MAC address.
   const uint8_t bssid[6] = {0x02, 0xAA, 0, 0, 0, lastBssidByte};
   memcpy(radio.bssid, bssid, 6);
   wcslcpy(radio.ssid, L"office", 33);
   radio.band = RADIO_BAND_5_GHZ;
   radio.frequency = 5180;
   radio.channel = 36;
   radio.powerDBm = 20;
   radio.powerMW = 100;
   return radio;
}

MacAddress TestMac(uint8_t lastByte)
{
   const uint8_t mac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, lastByte};
   return MacAddress(mac, 6);
}

AccessPointInfo *TestAccessPointInfo(uint32_t index, const MacAddress &mac, AccessPointState state, const wchar_t *name,
                                     const wchar_t *serial)
{
   // The caller owns the record until it hands it to an owning list, and adds any radios itself.
   return new AccessPointInfo(index, mac, InetAddress::parse("10.9.0.1"), state, name, L"Vendor", L"Model-1", serial);
}
