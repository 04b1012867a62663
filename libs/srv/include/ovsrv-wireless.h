// What device drivers and wireless controller bridges report about wireless
// equipment: the radios of an access point, the access points of a
// controller, the stations associated with them, and the band and channel
// arithmetic that drivers and the server share. Pure records and
// computations, safe to use from any thread; the bridge table is the
// function table a server module hands out for a bridge name.
#pragma once

#include <ovarray.h>
#include <ovinetaddr.h>
#include <ovmacaddr.h>

class OVCPMessage;
class WirelessDomain;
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
   uint32_t controllerId; // the reporting node; 0 from a bridge

   AccessPointInfo(uint32_t index, const MacAddress &macAddr, const InetAddress &ipAddr, AccessPointState state, const wchar_t *name,
                   const wchar_t *vendor, const wchar_t *model, const wchar_t *serial);
   AccessPointInfo(const AccessPointInfo &) = delete;
   AccessPointInfo &operator=(const AccessPointInfo &) = delete;
   ~AccessPointInfo();
};

// How a domain finds a station's access point.
enum AccessPointMatchPolicy : int16_t
{
   AP_MATCH_BY_RFINDEX = 0,
   AP_MATCH_BY_BSSID = 1,
   AP_MATCH_BY_SERIAL = 2
};

// One station (client) of a wireless network. A plain record copied whole;
// drivers and bridges zero it and set what they know, the server fills the
// access point object, node and radio name.
struct WirelessStationInfo
{
   uint8_t macAddr[6];
   InetAddress ipAddr;
   uint32_t rfIndex;
   int16_t apMatchPolicy;
   uint8_t bssid[6];
   wchar_t ssid[33];
   wchar_t apSerial[24];
   int32_t vlan;
   int32_t rssi; // dBm
   uint32_t txRate;
   uint32_t rxRate;
   uint32_t apObjectId;
   uint32_t nodeId; // the node that has the station's MAC address; 0 none
   wchar_t rfName[64];

   // The station's nine fields from baseId on.
   void fillMessage(OVCPMessage *msg, uint32_t baseId) const;
};

// The table of a wireless controller bridge, in this order. The caller owns
// every list it receives; serial is empty text when not known.
struct WirelessControllerBridge
{
   ObjectArray<AccessPointInfo> *(*getAccessPoints)(WirelessDomain *domain);
   ObjectArray<WirelessStationInfo> *(*getWirelessStations)(WirelessDomain *domain);
   AccessPointState (*getAccessPointState)(WirelessDomain *domain, uint32_t apIndex, const MacAddress &macAddr,
                                           const InetAddress &ipAddr, const wchar_t *serial,
                                           const StructArray<RadioInterfaceInfo> &radios);
   // A data collection result code; size in characters.
   int (*getAccessPointMetric)(WirelessDomain *domain, uint32_t apIndex, const MacAddress &macAddr, const InetAddress &ipAddr,
                               const wchar_t *serial, const wchar_t *name, wchar_t *value, size_t size);
   ObjectArray<WirelessStationInfo> *(*getAccessPointWirelessStations)(WirelessDomain *domain, uint32_t apIndex,
                                                                       const MacAddress &macAddr, const InetAddress &ipAddr,
                                                                       const wchar_t *serial);
};

const wchar_t *RadioBandDisplayName(RadioBand band);
RadioBand WirelessFrequencyToBand(int frequencyMHz);
// 0 when the frequency is no channel's.
uint16_t WirelessFrequencyToChannel(int frequencyMHz);
// 0 when the band has no such channel.
uint16_t WirelessChannelToFrequency(RadioBand band, uint16_t channel);
// Records are matched by index, so the order within each list does not matter.
bool CompareRadioInterfaceLists(const StructArray<RadioInterfaceInfo> *a, const StructArray<RadioInterfaceInfo> *b);
