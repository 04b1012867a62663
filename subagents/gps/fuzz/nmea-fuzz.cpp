// Feeds arbitrary serial-line bytes to the NMEA parser, once whole and once
// in pieces of a size the first byte picks, as reads from a port deliver
// them. The framing must not depend on where the reads cut: both feeds merge
// as many sentences into the same navigation state, whose satellite systems
// stay within their table.
#include "nmea.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
int Feed(const char *data, size_t size, size_t piece, NmeaInfo *info)
{
   NmeaParser parser;
   parser.setErrorCallback([](const char *) {});
   int merged = 0;
   for (size_t offset = 0; offset < size; offset += piece)
      merged += parser.parse(data + offset, std::min(piece, size - offset), info);
   return merged;
}

bool SameState(const NmeaInfo &a, const NmeaInfo &b)
{
   return (a.kinds == b.kinds) && (memcmp(&a.time, &b.time, sizeof(a.time)) == 0) && (a.quality == b.quality) &&
          (a.fixMode == b.fixMode) && (memcmp(&a.latitude, &b.latitude, sizeof(double)) == 0) &&
          (memcmp(&a.longitude, &b.longitude, sizeof(double)) == 0) && (a.satellitesInUse == b.satellitesInUse) &&
          (a.satellitesInView == b.satellitesInView) && (a.systemCount == b.systemCount);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   if (size == 0)
      return 0;
   size_t piece = static_cast<size_t>(data[0] % 64) + 1;
   const char *text = reinterpret_cast<const char *>(data + 1);
   size_t length = size - 1;

   NmeaInfo whole, pieces;
   NmeaResetInfo(&whole);
   pieces = whole;
   int mergedWhole = Feed(text, length, std::max<size_t>(length, 1), &whole);
   int mergedPieces = Feed(text, length, piece, &pieces);
   if ((mergedWhole != mergedPieces) || !SameState(whole, pieces))
      abort();
   if ((whole.systemCount < 0) || (whole.systemCount > NMEA_MAX_SATELLITE_SYSTEMS))
      abort();
   return 0;
}
