#include "wireless-fixture.h"

#include <ovcore-classes-wireless-clock.h>
#include <ovcore-config.h>
#include <ovcore-modules.h>
#include <ovtext.h>

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <dlfcn.h>

namespace
{
time_t s_testNow = 0;

time_t TestNow()
{
   return s_testNow;
}

template <typename T> T ModuleFunction(const OVMODULE &module, const char *name)
{
   void *entry = dlsym(module.handle, name);
   EXPECT_NE(entry, nullptr) << name;
   return reinterpret_cast<T>(entry);
}
} // namespace

static bool IsBridgeModuleListed()
{
   for (const OVMODULE &module : g_moduleList)
   {
      if (wcscmp(module.name, L"WLTEST") == 0)
         return true;
   }
   return false;
}

WirelessBridgeScript &WirelessBridge()
{
   static OVMODULE loaded = []
   {
      g_moduleLoadList.clear();
      g_moduleLoadList.add(L"" WIRELESS_BRIDGE_MODULE);
      EXPECT_TRUE(LoadServerModules());
      return *g_moduleList.get(g_moduleList.size() - 1);
   }();
   static WirelessBridgeScript script{
       ModuleFunction<decltype(WirelessBridgeScript::setAccessPoints)>(loaded, "WirelessTestBridgeSetAccessPoints"),
       ModuleFunction<decltype(WirelessBridgeScript::setStations)>(loaded, "WirelessTestBridgeSetStations"),
       ModuleFunction<decltype(WirelessBridgeScript::setState)>(loaded, "WirelessTestBridgeSetState")};
   // The tests' store reset empties the module list.
   if (!IsBridgeModuleListed())
      g_moduleList.add(loaded);
   return script;
}

TestWirelessClock::TestWirelessClock()
{
   s_testNow = 1800000000;
   SetWirelessClock(TestNow);
}

TestWirelessClock::~TestWirelessClock()
{
   SetWirelessClock(nullptr);
}

void TestWirelessClock::advance(time_t seconds)
{
   s_testNow += seconds;
}

time_t TestWirelessClock::now() const
{
   return s_testNow;
}

bool PollerMessages::contains(const std::wstring &text) const
{
   for (const std::wstring &message : messages)
   {
      if (message.find(text) != std::wstring::npos)
         return true;
   }
   return false;
}

RadioInterfaceInfo TestRadio(uint32_t index, const wchar_t *name, uint8_t lastBssidByte)
{
   RadioInterfaceInfo radio = {};
   radio.index = index;
   radio.ifIndex = 100 + index;
   wcslcpy(radio.name, name, 64);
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
   return new AccessPointInfo(index, mac, InetAddress::parse("10.9.0.1"), state, name, L"Vendor", L"Model-1", serial);
}
