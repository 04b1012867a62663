// Aruba "show" output into the bridge's records: access point names and MAC
// addresses and the SSIDs from the summary, access points with their radios
// from the AP list, and stations placed at their access point's BSSID.
#include "aruba-parsers.h"

#include "show-tables.h"
#include "wlanlink.h"

#include <ovlog.h>
#include <ovtext.h>
#include <ovunicode-string.h>

#include <cctype>
#include <cstring>

// Reads show output line by line: SplitShowLines cuts the text, headings and rules are dropped,
// and the remaining rows are split into columns and picked by position, a row with too few columns
// being skipped. The summary parsers and ParseApRadioMappings produce lookup tables that the two
// list parsers take as arguments, so they have to run first. The tables are joined by access point
// name, with the client's MAC as a second way to place a station. Nothing is kept between calls.
// The caller owns the list it gets back and must delete it.
#define DEBUG_TAG L"wlanlink.aruba"

namespace
{
// The result points into the caller's vector, so it holds only while that vector is alive and
// unchanged. When a name occurs twice, the first entry wins.
const MacAddress *FindMacByName(const std::vector<ApMacMapping> &macs, const std::string &name)
{
   for (const ApMacMapping &mapping : macs)
   {
      if (mapping.name == name)
         return &mapping.mac;
   }
   return nullptr;
}

bool IsDigits(const std::string &text)
{
   if (text.empty())
      return false;
   for (char c : text)
   {
      // The cast matters because isdigit is undefined for negative values, which a plain char can
      // hold for non-ASCII bytes.
      if (!isdigit(static_cast<unsigned char>(c)))
         return false;
   }
   return true;
}

// A line of the AP list worth splitting.
bool IsAccessPointLine(const std::string &line)
{
   // Shared by ParseApRadioMappings and ParseAccessPointList so that both take the same lines for
   // rows.
   return !line.empty() && !StartsWith(line, "----") && !StartsWith(line, "Name") && !Contains(line, "Access Points");
}

std::wstring Wide63(const std::string &text)
{
   std::wstring wide = UTF8ToWide(text.c_str());
   // Cut after the conversion, so the limit counts wide characters and not UTF-8 bytes.
   if (wide.size() > 63)
      wide.resize(63);
   return wide;
}

// Adds one entry per SSID, all with the same channel, power and BSSID. The counter is the caller's
// and runs on across the radios of one access point: with two SSIDs, radio0 takes indexes 1 and 2
// and radio1 takes 3 and 4.
void AddRadioInterfaces(AccessPointInfo *ap, uint32_t *counter, const wchar_t *radioName, const std::string &channelText,
                        const std::string &powerText, const std::vector<std::string> *ssids)
{
   int channel = FirstNumber(channelText);
   // A radio without a channel adds no entry and uses up no index.
   if (channel == 0)
      return;
   // The band is judged by channel number alone: 14 gives 2.4 GHz, 15 and 177 give 5 GHz, 178
   // gives 6 GHz.
   RadioBand band = (channel < 15) ? RADIO_BAND_2_4_GHZ : ((channel < 178) ? RADIO_BAND_5_GHZ : RADIO_BAND_6_GHZ);
   std::vector<std::string> names = ((ssids != nullptr) && !ssids->empty()) ? *ssids : std::vector<std::string>{"multiple"};
   for (const std::string &ssid : names)
   {
      // Zeroed first, so the BSSID stays all zero when the access point has no usable MAC.
      RadioInterfaceInfo radio = {};
      radio.index = *counter;
      radio.ifIndex = *counter;
      (*counter)++;
      wcslcpy(radio.name, radioName, 64);
      if (IsUsableMac(ap->macAddr))
         memcpy(radio.bssid, ap->macAddr.value(), 6);
      CopyUtf8(radio.ssid, 33, ssid);
      radio.band = band;
      radio.channel = static_cast<uint16_t>(channel);
      radio.frequency = WirelessChannelToFrequency(band, radio.channel);
      radio.powerDBm = FirstNumber(powerText);
      ap->radioInterfaces.add(radio);
   }
}
} // namespace

std::vector<ApMacMapping> ParseApMacMappings(const std::string &summary)
{
   std::vector<ApMacMapping> macs;
   bool inside = false;
   for (const std::string &line : SplitShowLines(summary))
   {
      if (Contains(line, "Access Points"))
      {
         inside = true;
         continue;
      }
      if (Contains(line, "Restricted Management Access Subnets"))
      {
         inside = false;
         continue;
      }
      // Blank lines are merely skipped here; only the next section's heading ends the table.
      if (!inside || line.empty() || StartsWith(line, "MAC") || StartsWith(line, "---"))
         continue;
      std::vector<std::string> columns = SplitColumns(line, 16);
      if (columns.size() < 3)
         continue;
      MacAddress mac = ParseMacText(columns[0]);
      if (IsUsableMac(mac))
         macs.push_back({TrimText(columns[2]), mac});
   }
   ovlog_debug_tag(DEBUG_TAG, 7, L"Parsed %d AP MAC mappings from show summary", static_cast<int>(macs.size()));
   return macs;
}

// A row counts only after the Networks heading and then the Profile Name header have been seen.
std::vector<std::string> ParseSsidList(const std::string &summary)
{
   std::vector<std::string> ssids;
   bool inside = false;
   bool headerSeen = false;
   for (const std::string &line : SplitShowLines(summary))
   {
      if (Contains(line, "Networks"))
      {
         inside = true;
         headerSeen = false;
         continue;
      }
      if (!inside)
         continue;
      // Once inside the section, a blank line ends the reading, even one directly below the
      // heading.
      if (line.empty() || Contains(line, "Access Points"))
         break;
      if (Contains(line, "Profile Name"))
      {
         headerSeen = true;
         continue;
      }
      if (!headerSeen || StartsWith(line, "------------"))
         continue;
      std::vector<std::string> columns = SplitColumns(line, 12);
      // Tells network rows from other text by content: a third column of "12" with a fourth of
      // "Enabled" passes, while "enabled" or an empty count does not.
      if (columns.size() < 5 || !IsDigits(columns[2]) || (columns[3] != "Enabled" && columns[3] != "Disabled"))
         continue;
      std::string ssid = TrimText(columns[1]);
      // Shortened before the duplicate check, so names equal in their first 32 bytes become one
      // entry.
      if (ssid.size() > 32)
         ssid.resize(32);
      bool known = false;
      for (const std::string &s : ssids)
         known = known || (s == ssid);
      if (!ssid.empty() && !known)
         ssids.push_back(ssid);
   }
   if (ssids.empty())
      ovlog_debug_tag(DEBUG_TAG, 7, L"No SSIDs found in show summary Networks section");
   else
      ovlog_debug_tag(DEBUG_TAG, 7, L"SSIDs from summary: %d", static_cast<int>(ssids.size()));
   return ssids;
}

std::vector<ClientApMapping> ParseClientApMappings(const std::string &summary)
{
   std::vector<ClientApMapping> clients;
   for (const std::string &line : SplitShowLines(summary))
   {
      // The client rows are taken from above the Networks heading; nothing after it is read.
      if (Contains(line, "Networks"))
         break;
      if (line.empty() || StartsWith(line, "---"))
         continue;
      std::vector<std::string> columns = SplitColumns(line, 24);
      if (columns.size() < 5)
         continue;
      MacAddress mac = ParseMacText(columns[0]);
      if (IsUsableMac(mac) && InetAddress::parse(columns[2].c_str()).isValid())
         clients.push_back({mac, TrimText(columns[4])});
   }
   ovlog_debug_tag(DEBUG_TAG, 7, L"Parsed %d client->AP mappings from show summary", static_cast<int>(clients.size()));
   return clients;
}

std::vector<ApRadioMapping> ParseApRadioMappings(const std::string &aps)
{
   std::vector<ApRadioMapping> radios;
   for (const std::string &line : SplitShowLines(aps))
   {
      if (!IsAccessPointLine(line))
         continue;
      std::vector<std::string> columns = SplitColumns(line, 40);
      // Columns 10, 14 and 18 hold the three radios' channels, the same positions
      // ParseAccessPointList uses. A radio with channel 0 keeps its slot, since ParseStationList
      // derives the radio number from the position.
      if (columns.size() >= 19)
         radios.push_back({columns[0], {FirstNumber(columns[10]), FirstNumber(columns[14]), FirstNumber(columns[18])}});
   }
   return radios;
}

ObjectArray<AccessPointInfo> *ParseAccessPointList(const std::string &aps, const std::vector<ApMacMapping> *macs,
                                                    const std::vector<std::string> *ssids)
{
   // The list owns its elements, so deleting it frees the records too.
   auto list = new ObjectArray<AccessPointInfo>(0, 16, Ownership::True);
   for (const std::string &line : SplitShowLines(aps))
   {
      if (!IsAccessPointLine(line))
         continue;
      std::vector<std::string> columns = SplitColumns(line, 40);
      if (columns.size() < 10)
         continue;
      std::string ipText = columns[1];
      if (!ipText.empty() && ipText.back() == '*')
         ipText.pop_back();
      InetAddress ip = InetAddress::parse(ipText.c_str());
      // An unreadable address does not cost the access point its place in the list.
      if (!ip.isValid())
         ip = InetAddress::parse("0.0.0.0");
      const MacAddress *known = (macs != nullptr) ? FindMacByName(*macs, columns[0]) : nullptr;
      MacAddress mac = (known != nullptr) ? *known : MacAddress(6);
      // Numbered from the list's size, so skipped lines leave no gaps and the first access point
      // is 1.
      auto ap = new AccessPointInfo(static_cast<uint32_t>(list->size() + 1), mac, ip, AP_UP, Wide63(columns[0]).c_str(), L"Aruba Networks",
                                    Wide63(columns[5]).c_str(), Wide63(columns[9]).c_str());
      uint32_t counter = 1;
      // Each radio has its channel and power side by side, four columns after the previous
      // radio's; the size checks guard the higher of the two positions.
      if (columns.size() >= 12)
         AddRadioInterfaces(ap, &counter, L"radio0", columns[10], columns[11], ssids);
      if (columns.size() >= 16)
         AddRadioInterfaces(ap, &counter, L"radio1", columns[14], columns[15], ssids);
      if (columns.size() >= 20)
         AddRadioInterfaces(ap, &counter, L"radio2", columns[18], columns[19], ssids);
      list->add(ap);
   }
   ovlog_debug_tag(DEBUG_TAG, 7, L"Parsed %d access points from show aps", list->size());
   if (list->isEmpty())
   {
      delete list;
      return nullptr;
   }
   return list;
}

ObjectArray<WirelessStationInfo> *ParseStationList(const std::string &clients, const std::vector<ApMacMapping> &macs,
                                                   const std::vector<ClientApMapping> &clientMappings,
                                                   const std::vector<ApRadioMapping> &radios)
{
   auto list = new ObjectArray<WirelessStationInfo>(0, 16, Ownership::True);
   for (const std::string &line : SplitShowLines(clients))
   {
      if (Contains(line, "Number of Clients"))
         break;
      if (line.empty() || StartsWith(line, "---"))
         continue;
      std::vector<std::string> columns = SplitColumns(line, 40);
      if (columns.size() < 11)
         continue;
      MacAddress mac = ParseMacText(columns[2]);
      if (!IsUsableMac(mac))
         continue;
      auto station = new WirelessStationInfo();
      memcpy(station->macAddr, mac.value(), 6);
      station->ipAddr = InetAddress::parse(columns[1].c_str());
      CopyUtf8(station->ssid, 33, columns[4].substr(0, 32));
      station->rssi = FirstNumber(columns[10]);
      station->apMatchPolicy = AP_MATCH_BY_BSSID;
      const MacAddress *bssid = FindMacByName(macs, columns[5]);
      // Runs only when the client list's own access point name has no known MAC. The first mapping
      // for this client decides, even if its access point is unknown as well.
      for (size_t i = 0; (bssid == nullptr) && (i < clientMappings.size()); i++)
      {
         if (clientMappings[i].clientMac == mac)
         {
            bssid = FindMacByName(macs, clientMappings[i].apName);
            break;
         }
      }
      if (bssid != nullptr)
         memcpy(station->bssid, bssid->value(), 6);
      int channel = FirstNumber(columns[6]);
      // The channel number stands in until a radio is matched. With channels {6, 36, 0}, a station
      // on 36 gets rfIndex 2, while one on 149 keeps 149.
      station->rfIndex = static_cast<uint32_t>(channel);
      for (const ApRadioMapping &radio : radios)
      {
         // Without the zero check, a station with no channel would match a radio slot that also
         // holds 0.
         if ((radio.name != columns[5]) || (channel == 0))
            continue;
         for (int r = 0; r < 3; r++)
         {
            if (radio.channels[r] == channel)
            {
               station->rfIndex = static_cast<uint32_t>(r + 1);
               break;
            }
         }
         // The first entry with this name settles it, whether or not a channel matched.
         break;
      }
      list->add(station);
   }
   ovlog_debug_tag(DEBUG_TAG, 7, L"Parsed %d wireless stations from show clients", list->size());
   if (list->isEmpty())
   {
      delete list;
      return nullptr;
   }
   return list;
}
