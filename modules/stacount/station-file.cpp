// "stacount.data": the day's set saved as its time, a count and 6-byte
// addresses (little-endian, no padding), and read back at start when it is
// from the same local day. A save goes to a temporary file renamed into
// place only when every write succeeded, so a failed save keeps the last
// good file.
#include "stacount.h"

#include "station-store.h"

#include <ovdirs.h>
#include <ovlog.h>
#include <ovunicode-string.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

#define DEBUG_TAG L"stacount"

namespace
{
bool IsSameLocalDay(time_t a, time_t b)
{
   struct tm first, second;
   localtime_r(&a, &first);
   localtime_r(&b, &second);
   return (first.tm_year == second.tm_year) && (first.tm_yday == second.tm_yday);
}

void WriteLittleEndian(std::vector<uint8_t> &out, uint64_t value, int bytes)
{
   for (int i = 0; i < bytes; i++)
      out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint64_t ReadLittleEndian(const uint8_t *in, int bytes)
{
   uint64_t value = 0;
   for (int i = bytes - 1; i >= 0; i--)
      value = (value << 8) | in[i];
   return value;
}

// The file's bytes: the time, then the set under its mutex.
std::vector<uint8_t> EncodeStations(time_t now)
{
   std::vector<uint8_t> data;
   WriteLittleEndian(data, static_cast<uint64_t>(static_cast<int64_t>(now)), 8);
   std::lock_guard<std::recursive_mutex> guard(g_stationLock);
   WriteLittleEndian(data, static_cast<uint32_t>(g_stations.size()), 4);
   for (const MacAddress &mac : g_stations)
      data.insert(data.end(), mac.value(), mac.value() + 6);
   return data;
}

bool WriteWholeFile(const std::string &path, const std::vector<uint8_t> &data)
{
   FILE *file = fopen(path.c_str(), "wb");
   if (file == nullptr)
      return false;
   bool written = (fwrite(data.data(), 1, data.size(), file) == data.size()) && (fflush(file) == 0);
   return (fclose(file) == 0) && written;
}
} // namespace

std::string StationDataPath()
{
   wchar_t folder[MAX_PATH];
   GetOrvaneDirectory(ovDirData, folder, MAX_PATH);
   return WideToUTF8(folder) + "/stacount.data";
}

bool LoadStationData(Config *)
{
   std::string path = StationDataPath();
   FILE *file = fopen(path.c_str(), "rb");
   if (file == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 3, L"Cannot load collected wireless station data from file \"%hs\" (%hs)", path.c_str(), strerror(errno));
      return true;
   }
   uint8_t header[12];
   if (fread(header, 1, 8, file) != 8)
   {
      ovlog_debug_tag(DEBUG_TAG, 3, L"Premature end of file while reading wireless station data");
      fclose(file);
      return true;
   }
   time_t saved = static_cast<time_t>(static_cast<int64_t>(ReadLittleEndian(header, 8)));
   if (!IsSameLocalDay(saved, StationCountNow()))
   {
      ovlog_debug_tag(DEBUG_TAG, 3, L"Collected wireless station data discarded as it is from different day");
      fclose(file);
      return true;
   }
   if (fread(header + 8, 1, 4, file) != 4)
   {
      ovlog_debug_tag(DEBUG_TAG, 3, L"Premature end of file while reading wireless station data");
      fclose(file);
      return true;
   }
   uint32_t count = static_cast<uint32_t>(ReadLittleEndian(header + 8, 4));
   {
      std::lock_guard<std::recursive_mutex> guard(g_stationLock);
      uint8_t mac[6];
      for (uint32_t i = 0; (i < count) && (fread(mac, 1, 6, file) == 6); i++)
         g_stations.insert(MacAddress(mac, 6));
   }
   ovlog_debug_tag(DEBUG_TAG, 3, L"%d wireless station addresses loaded", static_cast<int>(count));
   fclose(file);
   return true;
}

void SaveStationData()
{
   std::string path = StationDataPath();
   std::vector<uint8_t> data = EncodeStations(StationCountNow());
   std::string temporary = path + ".tmp";
   if (!WriteWholeFile(temporary, data) || (rename(temporary.c_str(), path.c_str()) != 0))
   {
      int error = errno;
      unlink(temporary.c_str());
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Cannot open data file \"%hs\" (%hs)", path.c_str(), strerror(error));
      return;
   }
   ovlog_debug_tag(DEBUG_TAG, 5, L"%d wireless station addresses saved to \"%hs\"", static_cast<int>((data.size() - 12) / 6), path.c_str());
}
