// NMEA 0183 reception: sentences framed from a byte stream ("$", fields,
// "*", two hexadecimal checksum digits, CR LF), checked against their XOR
// checksum, and the kinds GGA, GSA, GSV, RMC and VTG from any two-letter
// talker merged into one navigation state.
//
// Not thread-safe and free of I/O: the caller feeds bytes and serialises
// access to a parser and its state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

// Bits of NmeaInfo::kinds.
enum : int32_t
{
   NMEA_GGA = 1,
   NMEA_GSA = 2,
   NMEA_GSV = 4,
   NMEA_RMC = 8,
   NMEA_VTG = 16,
};

struct NmeaTime
{
   int32_t year;  // since 1900
   int32_t month; // 0 to 11
   int32_t day;
   int32_t hour;
   int32_t minute;
   int32_t second;
   int32_t milliseconds;
};

struct NmeaSatelliteSystem
{
   char talker[3];
   int32_t inView;
   bool seen;   // in the current cycle of GSV groups
   int32_t age; // cycles without a GSV group
};

#define NMEA_MAX_SATELLITE_SYSTEMS 8

// The navigation state; numbers as received unless stated.
struct NmeaInfo
{
   int32_t kinds; // NMEA_* bits of the kinds merged so far
   NmeaTime time; // UTC
   int32_t quality;
   int32_t fixMode; // 1 none, 2 two-dimensional, 3 three-dimensional
   double pdop, hdop, vdop;
   double latitude, longitude; // degrees x 100 + minutes; negative south and west
   double elevation;
   double speed;       // km/h
   double direction;   // track over ground, degrees
   double declination; // magnetic track
   int32_t satellitesInUse;
   int32_t satellitesInView; // over all satellite systems
   int32_t systemCount;
   NmeaSatelliteSystem systems[NMEA_MAX_SATELLITE_SYSTEMS];
};

// Everything zero, the time the current UTC time, no fix.
void NmeaResetInfo(NmeaInfo *info);

// One scanned sentence, before it is merged.
struct NmeaSentence
{
   int32_t kind;
   char talker[3];
   std::string timeText;
   int32_t hour, minute, second, milliseconds; // from timeText
   char status, latitudeHemisphere, longitudeHemisphere, selectionMode, variationDirection, mode;
   char units[4];
   double latitude, longitude, hdop, pdop, vdop, elevation, geoidSeparation, differentialAge;
   double speedKnots, speedKmh, direction, trueTrack, magneticTrack, variation;
   int32_t quality, satellitesInUse, differentialStation, fixMode;
   int32_t satellites[12];
   int32_t day, month, year;
   int32_t sentenceCount, sentenceIndex, satellitesInView;
   int32_t satelliteData[16];
};

// Scans text against a format of literals and conversions ("%C", "%s",
// "%f", "%d", with an optional width) and answers how many conversions were
// reached; an empty field counts but leaves its destination as it was.
// Destinations: char* for "C", std::string* for "s", double* for "f", "e",
// "g", int32_t* for "d", "i", "u", "x", "o".
int NmeaScan(const char *text, size_t length, const char *format, ...);

// Formats a sentence and appends "*hh\r\n" with the XOR of every byte
// after the first; a sentence that does not fit leaves spaces only.
void NmeaWriteSentence(char *buffer, size_t size, const char *format, ...);

class NmeaParser
{
   char m_buffer[1024];
   size_t m_fill = 0;
   std::deque<NmeaSentence> m_queue;
   std::function<void(const char *)> m_error;
   std::function<void(const char *, size_t)> m_trace;

   void frame();
   bool scan(const char *talker, const char *text, size_t length, NmeaSentence *sentence);
   bool scanTime(const char *kind, NmeaSentence *sentence);
   void reportError(const char *format, ...);
   void merge(const NmeaSentence &sentence, NmeaInfo *info);
   void mergeSatellites(const NmeaSentence &sentence, NmeaInfo *info);

 public:
   NmeaParser() = default;
   NmeaParser(const NmeaParser &) = delete;
   NmeaParser &operator=(const NmeaParser &) = delete;

   void setErrorCallback(std::function<void(const char *)> callback) { m_error = std::move(callback); }
   // Called with every framed sentence before it is scanned.
   void setTraceCallback(std::function<void(const char *, size_t)> callback) { m_trace = std::move(callback); }

   // Frames and merges the complete sentences among the bytes so far and
   // answers how many were merged.
   int parse(const char *data, size_t length, NmeaInfo *info);
};
