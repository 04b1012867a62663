// What the access point and wireless domain tests share: the bridge module
// WLTEST loaded once into the server's module list and scripted through its
// exported functions, a clock the test moves, a session that keeps the
// poller messages, and builders of reported records.
#pragma once

#include <ovcore-classes-accesspoint.h>
#include <ovcore-classes-wirelessdomain.h>
#include <ovcore-sessions.h>

#include <ctime>
#include <string>
#include <vector>

struct WirelessBridgeScript
{
   void (*setAccessPoints)(const ObjectArray<AccessPointInfo> *accessPoints);
   void (*setStations)(const ObjectArray<WirelessStationInfo> *stations);
   void (*setState)(uint32_t apIndex, AccessPointState state);
};

// Loads the module on first use and lists it again after a store reset;
// the script starts empty (reads fail).
WirelessBridgeScript &WirelessBridge();

// The wireless clock reads this while a test holds a TestWirelessClock.
class TestWirelessClock
{
 public:
   TestWirelessClock();
   ~TestWirelessClock();
   void advance(time_t seconds);
   time_t now() const;
};

class PollerMessages : public ClientSession
{
 public:
   uint32_t getUserId() const override { return 0; }
   void sendPollerMsg(uint32_t requestId, const wchar_t *text) override { messages.push_back(text); }
   bool contains(const std::wstring &text) const;

   std::vector<std::wstring> messages;
};

RadioInterfaceInfo TestRadio(uint32_t index, const wchar_t *name, uint8_t lastBssidByte);
MacAddress TestMac(uint8_t lastByte);
AccessPointInfo *TestAccessPointInfo(uint32_t index, const MacAddress &mac, AccessPointState state, const wchar_t *name,
                                     const wchar_t *serial = nullptr);
