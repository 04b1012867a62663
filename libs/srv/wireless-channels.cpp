// Band and channel arithmetic of wireless radios: band names, the band and channel of a
// frequency, and the frequency of a channel.
#include "ovsrv-wireless.h"

namespace
{
struct Channel24
{
   int frequency;
   uint16_t channel;
};

// A table, because the even step of 5 MHz ends at channel 13 (2472); channel 14 lies 12 MHz
// higher.
const Channel24 CHANNELS_2_4_GHZ[] = {{2412, 1},  {2417, 2},  {2422, 3},  {2427, 4},  {2432, 5},  {2437, 6},  {2442, 7},
                                      {2447, 8},  {2452, 9},  {2457, 10}, {2462, 11}, {2467, 12}, {2472, 13}, {2484, 14}};

bool InRange(int value, int low, int high)
{
   return value >= low && value <= high;
}
} // namespace

const wchar_t *RadioBandDisplayName(RadioBand band)
{
   switch (band)
   {
      case RADIO_BAND_2_4_GHZ:
         return L"2.4 GHz";
      case RADIO_BAND_3_65_GHZ:
         return L"3.65 GHz";
      case RADIO_BAND_5_GHZ:
         return L"5 GHz";
      case RADIO_BAND_6_GHZ:
         return L"6 GHz";
      default:
         return L"Unknown";
   }
}

RadioBand WirelessFrequencyToBand(int frequencyMHz)
{
   // The limits cover whole bands, not just channel centres: 2413 belongs to this band, although
   // WirelessFrequencyToChannel returns 0 for it.
   if (InRange(frequencyMHz, 2412, 2484))
      return RADIO_BAND_2_4_GHZ;
   if (InRange(frequencyMHz, 3657, 3693))
      return RADIO_BAND_3_65_GHZ;
   if (InRange(frequencyMHz, 4915, 5825))
      return RADIO_BAND_5_GHZ;
   if (InRange(frequencyMHz, 5925, 7125))
      return RADIO_BAND_6_GHZ;
   return RADIO_BAND_UNKNOWN;
}

// The 6 GHz channels are counted from 5950 MHz; the frequencies of the band
// below that have no channel number here.
uint16_t WirelessFrequencyToChannel(int frequencyMHz)
{
   // 5180 gives (5180 - 5000) / 5 = 36. The division drops the remainder, so 5182 gives 36 as
   // well.
   if (InRange(frequencyMHz, 5000, 5825))
      return static_cast<uint16_t>((frequencyMHz - 5000) / 5);
   // This part of the 5 GHz band counts from 4000 MHz: 4920 gives 184.
   if (InRange(frequencyMHz, 4915, 4980))
      return static_cast<uint16_t>((frequencyMHz - 4000) / 5);
   if (InRange(frequencyMHz, 5950, 7125))
      return static_cast<uint16_t>((frequencyMHz - 5950) / 5);
   for (const Channel24 &c : CHANNELS_2_4_GHZ)
      if (c.frequency == frequencyMHz)
         return c.channel;
   // 0 means no channel, as for all frequencies of the 3.65 GHz band.
   return 0;
}

uint16_t WirelessChannelToFrequency(RadioBand band, uint16_t channel)
{
   switch (band)
   {
      case RADIO_BAND_6_GHZ:
         // Channel 1 gives 5955 and channel 233 gives 7115; numbers outside that range give 0.
         return InRange(channel, 1, 233) ? static_cast<uint16_t>(5950 + 5 * channel) : 0;
      case RADIO_BAND_5_GHZ:
         // High numbers use the 4000 MHz base, as in the reverse conversion: 184 gives 4920, while
         // 36 gives 5180.
         return static_cast<uint16_t>(channel > 183 ? 4000 + 5 * channel : 5000 + 5 * channel);
      case RADIO_BAND_2_4_GHZ:
         for (const Channel24 &c : CHANNELS_2_4_GHZ)
            if (c.channel == channel)
               return static_cast<uint16_t>(c.frequency);
         return 0;
      default:
         return 0;
   }
}
