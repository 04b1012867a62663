// Feeds arbitrary "show" outputs of an Aruba controller to the bridge's
// parsers: the input is the summary, the AP list and the client list, cut
// at the first two zero bytes, read as the bridge reads them for its access
// points and its stations. Access points never outnumber the AP list's
// lines and are numbered from 1 in order, each radio's SSID one of the
// summary's or "multiple"; stations never outnumber the client list's lines
// and sit at a BSSID of the summary's access points or at none; SSIDs are
// distinct and of at most 32 bytes.
#include "access-point-checks.h"
#include "aruba-parsers.h"
#include "show-tables.h"

#include <ovunicode-string.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct Outputs
{
   std::string summary;
   std::string aps;
   std::string clients;
};

Outputs Split(const uint8_t *data, size_t size)
{
   std::string input(reinterpret_cast<const char *>(data), size);
   Outputs outputs;
   size_t first = input.find('\0');
   outputs.summary = input.substr(0, first);
   if (first == std::string::npos)
      return outputs;
   size_t second = input.find('\0', first + 1);
   outputs.aps = input.substr(first + 1, second - first - 1);
   if (second != std::string::npos)
      outputs.clients = input.substr(second + 1);
   return outputs;
}

void CheckSsids(const std::vector<std::string> &ssids)
{
   for (size_t i = 0; i < ssids.size(); i++)
      if (ssids[i].empty() || (ssids[i].size() > 32) || (std::count(ssids.begin(), ssids.end(), ssids[i]) != 1))
         abort();
}

bool IsOffered(const wchar_t *ssid, const std::vector<std::string> &ssids)
{
   if (!wcscmp(ssid, L"multiple"))
      return true;
   for (const std::string &offered : ssids)
      if (UTF8ToWide(offered.c_str()).compare(0, 32, ssid) == 0)
         return true;
   return false;
}

void CheckAccessPoints(const Outputs &outputs, const std::vector<ApMacMapping> &macs, const std::vector<std::string> &ssids)
{
   std::unique_ptr<ObjectArray<AccessPointInfo>> aps(
       ParseAccessPointList(outputs.aps, macs.empty() ? nullptr : &macs, ssids.empty() ? nullptr : &ssids));
   if (aps == nullptr)
      return;
   if (static_cast<size_t>(aps->size()) > SplitShowLines(outputs.aps).size())
      abort();
   CheckAccessPointList(*aps, 1, [&](const wchar_t *ssid) { return IsOffered(ssid, ssids); });
}

bool IsKnownBssid(const uint8_t *bssid, const std::vector<ApMacMapping> &macs)
{
   static const uint8_t none[6] = {};
   if (!memcmp(bssid, none, 6))
      return true;
   for (const ApMacMapping &mapping : macs)
      if (!memcmp(bssid, mapping.mac.value(), 6))
         return true;
   return false;
}

void CheckStations(const Outputs &outputs, const std::vector<ApMacMapping> &macs)
{
   std::unique_ptr<ObjectArray<WirelessStationInfo>> stations(
       ParseStationList(outputs.clients, macs, ParseClientApMappings(outputs.summary), ParseApRadioMappings(outputs.aps)));
   if (stations == nullptr)
      return;
   if (static_cast<size_t>(stations->size()) > SplitShowLines(outputs.clients).size())
      abort();
   for (int i = 0; i < stations->size(); i++)
      if (!IsKnownBssid(stations->get(i)->bssid, macs))
         abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   Outputs outputs = Split(data, size);
   std::vector<ApMacMapping> macs = ParseApMacMappings(outputs.summary);
   std::vector<std::string> ssids = ParseSsidList(outputs.summary);
   CheckSsids(ssids);
   CheckAccessPoints(outputs, macs, ssids);
   CheckStations(outputs, macs);
   return 0;
}
