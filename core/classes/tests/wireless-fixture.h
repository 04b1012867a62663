// What the access point and wireless domain tests share: the bridge module
// WLTEST loaded once into the server's module list and scripted through its
// exported functions, and builders of reported records; the clock and the
// poller messages are the classes tests' own.
#pragma once

#include "classes-test-fixture.h"

#include <ovcore-classes-accesspoint.h>
#include <ovcore-classes-wirelessdomain.h>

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

RadioInterfaceInfo TestRadio(uint32_t index, const wchar_t *name, uint8_t lastBssidByte);
MacAddress TestMac(uint8_t lastByte);
AccessPointInfo *TestAccessPointInfo(uint32_t index, const MacAddress &mac, AccessPointState state, const wchar_t *name,
                                     const wchar_t *serial = nullptr);
