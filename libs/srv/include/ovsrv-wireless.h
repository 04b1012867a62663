// What device drivers report about wireless equipment: the radios of an
// access point, the access points of a controller, and the band and channel
// arithmetic that drivers and the server share. Pure records and
// computations, safe to use from any thread.
#pragma once

#include <ovarray.h>
#include <ovinetaddr.h>
#include <ovmacaddr.h>

typedef struct json_t json_t;

enum RadioBand : int32_t
{
   RADIO_BAND_UNKNOWN = 0,
   RADIO_BAND_2_4_GHZ = 1,
   RADIO_BAND_3_65_GHZ = 2,
   RADIO_BAND_5_GHZ = 3,
   RADIO_BAND_6_GHZ = 4
};

enum AccessPointState : int32_t
{
   AP_UP = 0,
   AP_UNPROVISIONED = 1,
   AP_DOWN = 2,
   AP_UNKNOWN = 3
};

struct RadioInterfaceInfo
{
   uint32_t index;
   uint32_t ifIndex; // 0 when the radio has no interface
   wchar_t name[64];
   uint8_t bssid[6];
   wchar_t ssid[33];
   RadioBand band;
   uint16_t frequency; // MHz
   uint16_t channel;
   int32_t powerDBm;
   int32_t powerMW;

   // New reference for the caller.
   json_t *toJson() const;
};

// Texts are copied; null stays null.
class AccessPointInfo
{
 public:
   uint32_t index;
   MacAddress macAddr;
   InetAddress ipAddr;
   AccessPointState state;
   wchar_t *name;
   wchar_t *vendor;
   wchar_t *model;
   wchar_t *serial;
   StructArray<RadioInterfaceInfo> radioInterfaces;
   uint64_t reserved; // 0; no driver sets it

   AccessPointInfo(uint32_t index, const MacAddress &macAddr, const InetAddress &ipAddr, AccessPointState state, const wchar_t *name,
                   const wchar_t *vendor, const wchar_t *model, const wchar_t *serial);
   AccessPointInfo(const AccessPointInfo &) = delete;
   AccessPointInfo &operator=(const AccessPointInfo &) = delete;
   ~AccessPointInfo();
};

const wchar_t *RadioBandDisplayName(RadioBand band);
RadioBand WirelessFrequencyToBand(int frequencyMHz);
// 0 when the frequency is no channel's.
uint16_t WirelessFrequencyToChannel(int frequencyMHz);
// 0 when the band has no such channel.
uint16_t WirelessChannelToFrequency(RadioBand band, uint16_t channel);
// Records are matched by index, so the order within each list does not matter.
bool CompareRadioInterfaceLists(const StructArray<RadioInterfaceInfo> *a, const StructArray<RadioInterfaceInfo> *b);
