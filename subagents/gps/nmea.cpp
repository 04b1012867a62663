// The NMEA parser: framing and checksum of sentences in a byte stream, the
// scan of the five sentence kinds, and their merge into the navigation state.
#include "nmea.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/time.h>

namespace
{
int HexDigit(char c)
{
   if (c >= '0' && c <= '9')
      return c - '0';
   if (c >= 'A' && c <= 'F')
      return c - 'A' + 10;
   if (c >= 'a' && c <= 'f')
      return c - 'a' + 10;
   return -1;
}

// Compares three characters only, so the text may run on after the kind. 0 stands for a kind the
// parser does not handle, and frame() drops such a sentence before it is scanned.
int32_t KindCode(const char *kind)
{
   static const struct
   {
      const char *name;
      int32_t code;
   } KINDS[] = { { "GGA", NMEA_GGA }, { "GSA", NMEA_GSA }, { "GSV", NMEA_GSV }, { "RMC", NMEA_RMC }, { "VTG", NMEA_VTG } };
   for (const auto &k : KINDS)
      if (strncmp(kind, k.name, 3) == 0)
         return k.code;
   return 0;
}

bool IsUpper(char c)
{
   return c >= 'A' && c <= 'Z';
}

// The digits after the dot as a fraction of a second, however many there are.
int32_t FractionAsMilliseconds(const char *digits)
{
   double fraction = 0, scale = 0.1;
   for (const char *d = digits; *d >= '0' && *d <= '9'; d++, scale /= 10)
      fraction += (*d - '0') * scale;
   // Adding 0.5 rounds to the nearest: "25" sums to 0.25 and gives 250.
   return static_cast<int32_t>(fraction * 1000 + 0.5);
}

// The satellite count of a GSV sentence, by the rule of its group.
bool GsvCountAcceptable(int count, const NmeaSentence &s)
{
   if (count > 19)
      return false;
   // The numbers are the sender's: in 32 bits the rule would overflow.
   int64_t inView = s.satellitesInView, index = s.sentenceIndex;
   // A full sentence scans 3 + 4 x 4 = 19 fields, the last of a group only as many as its
   // satellites need: with 11 in view, sentence 3 needs 4 x (11 - 8) + 3 = 15.
   int64_t required = (inView < 4 * index) ? 4 * (inView - 4 * (index - 1)) + 3 : 19;
   return count >= required;
}

void SetPosition(const NmeaSentence &s, NmeaInfo *info)
{
   // Any letter but N, or E below, makes the value negative: 4807.038 with S becomes -4807.038.
   info->latitude = (s.latitudeHemisphere == 'N') ? s.latitude : -s.latitude;
   info->longitude = (s.longitudeHemisphere == 'E') ? s.longitude : -s.longitude;
}

void SetTimeOfDay(const NmeaSentence &s, NmeaInfo *info)
{
   info->time.hour = s.hour;
   info->time.minute = s.minute;
   info->time.second = s.second;
   info->time.milliseconds = s.milliseconds;
}
} // namespace

void NmeaResetInfo(NmeaInfo *info)
{
   *info = NmeaInfo();
   // The system clock in UTC fills in the date, because GGA brings only a time of day and the date
   // stays as set here until an RMC sentence arrives. Year and month follow struct tm: years since
   // 1900, January as 0.
   timeval now;
   gettimeofday(&now, nullptr);
   struct tm utc;
   gmtime_r(&now.tv_sec, &utc);
   info->time = NmeaTime{ utc.tm_year, utc.tm_mon, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int32_t>(now.tv_usec / 1000) };
   // Quality 0 and fix mode 1 mean no fix; merge() tests for just these two values when an RMC
   // sentence reports a valid position.
   info->quality = 0;
   info->fixMode = 1;
}

void NmeaParser::reportError(const char *format, ...)
{
   if (!m_error)
      return;
   char message[1024];
   va_list args;
   va_start(args, format);
   vsnprintf(message, sizeof(message), format, args);
   va_end(args);
   m_error(message);
}

bool NmeaParser::scanTime(const char *kind, NmeaSentence *s)
{
   const std::string &text = s->timeText;
   int expected;
   int count;
   s->milliseconds = 0;
   if (text.size() >= 8 && text.size() <= 10)
   {
      expected = 3;
      count = NmeaScan(text.c_str(), text.size(), "%2d%2d%2d.", &s->hour, &s->minute, &s->second);
      // Only conversions are counted, so the count does not show whether the dot matched and it is
      // checked apart. "123519.25" gives 12:35:19 and 250 ms.
      if (count == expected && text[6] == '.')
         s->milliseconds = FractionAsMilliseconds(text.c_str() + 7);
      else
         count = 0;
   }
   else if (text.size() == 6)
   {
      expected = 3;
      count = NmeaScan(text.c_str(), text.size(), "%2d%2d%2d", &s->hour, &s->minute, &s->second);
   }
   else
   {
      reportError("Parse of time error (format error)!");
      return false;
   }
   if (count != expected)
   {
      reportError("%s time parse error!", kind);
      return false;
   }
   return true;
}

// Scans the sentence into a fresh record. A field left empty still counts but keeps its default,
// so the counts below test the layout and not whether the values are there. The text begins at the
// kind and ends with the star, which the formats use as the last delimiter.
bool NmeaParser::scan(const char *talker, const char *text, size_t length, NmeaSentence *s)
{
   *s = NmeaSentence();
   s->kind = KindCode(text);
   memcpy(s->talker, talker, 2);
   int count;
   switch (s->kind)
   {
      case NMEA_GGA:
         count = NmeaScan(text, length, "GGA,%s,%f,%C,%f,%C,%d,%d,%f,%f,%C,%f,%C,%f,%d*", &s->timeText, &s->latitude, &s->latitudeHemisphere,
                          &s->longitude, &s->longitudeHemisphere, &s->quality, &s->satellitesInUse, &s->hdop, &s->elevation, &s->units[0],
                          &s->geoidSeparation, &s->units[1], &s->differentialAge, &s->differentialStation);
         if (count != 14)
         {
            reportError("GGA parse error!");
            return false;
         }
         return scanTime("GGA", s);
      case NMEA_GSA:
         count = NmeaScan(text, length, "GSA,%C,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%f,%f,%f*", &s->selectionMode, &s->fixMode,
                          &s->satellites[0], &s->satellites[1], &s->satellites[2], &s->satellites[3], &s->satellites[4], &s->satellites[5],
                          &s->satellites[6], &s->satellites[7], &s->satellites[8], &s->satellites[9], &s->satellites[10], &s->satellites[11],
                          &s->pdop, &s->hdop, &s->vdop);
         if (count != 17)
         {
            reportError("GSA parse error!");
            return false;
         }
         return true;
      case NMEA_GSV:
      {
         int32_t *d = s->satelliteData;
         count = NmeaScan(text, length, "GSV,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d*", &s->sentenceCount, &s->sentenceIndex,
                          &s->satellitesInView, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &d[7], &d[8], &d[9], &d[10], &d[11], &d[12],
                          &d[13], &d[14], &d[15]);
         if (!GsvCountAcceptable(count, *s))
         {
            reportError("GSV parse error!");
            return false;
         }
         return true;
      }
      case NMEA_RMC:
         count = NmeaScan(text, length, "RMC,%s,%C,%f,%C,%f,%C,%f,%f,%2d%2d%2d,%f,%C,%C*", &s->timeText, &s->status, &s->latitude,
                          &s->latitudeHemisphere, &s->longitude, &s->longitudeHemisphere, &s->speedKnots, &s->direction, &s->day, &s->month,
                          &s->year, &s->variation, &s->variationDirection, &s->mode);
         // Sentences that end without the mode field scan 13 fields, those with it 14.
         if (count != 13 && count != 14)
         {
            reportError("RMC parse error!");
            return false;
         }
         if (!scanTime("RMC", s))
            return false;
         // Two-digit years up to 89 are taken as 2000 and later: 24 becomes 124, counted from
         // 1900, while 94 stays 94 for 1994.
         if (s->year <= 89)
            s->year += 100;
         s->month--;
         return true;
      case NMEA_VTG:
         count = NmeaScan(text, length, "VTG,%f,%C,%f,%C,%f,%C,%f,%C*", &s->trueTrack, &s->units[0], &s->magneticTrack, &s->units[1],
                          &s->speedKnots, &s->units[2], &s->speedKmh, &s->units[3]);
         if (count != 8)
         {
            reportError("VTG parse error!");
            return false;
         }
         // The unit letters confirm that each number stood in its expected column.
         if (memcmp(s->units, "TMNK", 4) != 0)
         {
            reportError("VTG parse error (format error)!");
            return false;
         }
         return true;
      default:
         return false;
   }
}

// Walks the buffer and queues the sentences that are complete and scan well. It stops at the first
// incomplete one and keeps its bytes, so the next call scans that one again from its start
// together with the new data.
void NmeaParser::frame()
{
   size_t pos = 0;
   while (pos < m_fill)
   {
      size_t star = pos;
      unsigned checksum = 0;
      // The inner loop begins behind pos and would miss a star standing right there.
      if (m_buffer[pos] != '*')
      {
         size_t i = pos + 1;
         bool restart = false;
         for (; i < m_fill && m_buffer[i] != '*'; i++)
         {
            if (m_buffer[i] == '$')
            {
               pos = i; // the bytes before it are a broken sentence
               restart = true;
               break;
            }
            checksum ^= static_cast<unsigned char>(m_buffer[i]);
         }
         if (restart)
            continue;
         if (i >= m_fill)
            break;
         star = i;
      }
      // Star, two digits, CR and LF make 5 bytes; with fewer, the ending may still arrive.
      if (m_fill - star < 5)
         break;
      if (m_buffer[star + 3] != '\r' || m_buffer[star + 4] != '\n')
      {
         // More data cannot mend it: the bytes after the star are there.
         pos = star + 1;
         continue;
      }
      int high = HexDigit(m_buffer[star + 1]), low = HexDigit(m_buffer[star + 2]);
      // The digits "4A" give 4 x 16 + 10 = 74. Characters that are not hex digits are ruled out
      // first, as their -1 would spoil the sum.
      bool valid = (high >= 0) && (low >= 0) && static_cast<unsigned>(high * 16 + low) == checksum;
      size_t end = star + 5;
      // The trace also gets framed bytes whose checksum is wrong or whose kind is unknown.
      if (m_trace)
         m_trace(m_buffer + pos, end - pos);
      const char *s = m_buffer + pos;
      // More than 6 bytes before the star guarantee that the talker, the kind and the comma read
      // here lie inside the sentence.
      if (valid && s[0] == '$' && star - pos > 6 && IsUpper(s[1]) && IsUpper(s[2]) && KindCode(s + 3) != 0 && s[6] == ',')
      {
         char talker[3] = { s[1], s[2], 0 };
         NmeaSentence sentence;
         // Three characters are skipped and the star is included, hence the length less 2.
         if (scan(talker, s + 3, star - pos - 2, &sentence))
            m_queue.push_back(std::move(sentence));
      }
      pos = end;
   }
   memmove(m_buffer, m_buffer + pos, m_fill - pos);
   m_fill -= pos;
}

void NmeaParser::mergeSatellites(const NmeaSentence &s, NmeaInfo *info)
{
   auto find = [&]() -> NmeaSatelliteSystem * {
      for (int i = 0; i < info->systemCount; i++)
         if (memcmp(info->systems[i].talker, s.talker, 2) == 0)
            return &info->systems[i];
      return nullptr;
   };
   NmeaSatelliteSystem *system = find();
   if (system != nullptr && system->seen)
   {
      // A new cycle: a system left out of one cycle still counts once.
      int kept = 0;
      for (int i = 0; i < info->systemCount; i++)
      {
         NmeaSatelliteSystem entry = info->systems[i];
         // With GP and GL known and only GP still reporting, the end of the first cycle without GL
         // keeps it and raises its age to 1; the end of the second finds that age and drops it.
         bool keep = entry.seen || entry.age == 0;
         if (entry.seen)
            entry.age = 0;
         else
            entry.age++;
         entry.seen = false;
         if (keep)
            info->systems[kept++] = entry;
      }
      info->systemCount = kept;
      // Closing the gaps may have moved the entry, so the earlier pointer cannot be used.
      system = find();
   }
   if (system == nullptr)
   {
      // A full table ignores further talkers and leaves the total as it was.
      if (info->systemCount >= NMEA_MAX_SATELLITE_SYSTEMS)
         return;
      system = &info->systems[info->systemCount++];
      *system = NmeaSatelliteSystem{ { s.talker[0], s.talker[1], 0 }, 0, false, 0 };
   }
   system->inView = s.satellitesInView;
   system->seen = true;
   int64_t total = 0;
   for (int i = 0; i < info->systemCount; i++)
      total += info->systems[i].inView;
   info->satellitesInView = static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

void NmeaParser::merge(const NmeaSentence &s, NmeaInfo *info)
{
   switch (s.kind)
   {
      case NMEA_GGA:
         SetTimeOfDay(s, info);
         info->quality = s.quality;
         info->hdop = s.hdop;
         info->elevation = s.elevation;
         info->satellitesInUse = s.satellitesInUse;
         SetPosition(s, info);
         info->kinds |= NMEA_GGA;
         break;
      case NMEA_GSA:
         info->fixMode = s.fixMode;
         info->pdop = s.pdop;
         info->hdop = s.hdop;
         info->vdop = s.vdop;
         info->kinds |= NMEA_GSA;
         break;
      case NMEA_GSV:
         if (s.sentenceIndex > s.sentenceCount)
            break;
         info->kinds |= NMEA_GSV;
         // Only the first sentence of a group is merged: a second one from the same talker would
         // look like a new cycle and age the other systems.
         if (s.sentenceIndex == 1)
            mergeSatellites(s, info);
         break;
      case NMEA_RMC:
         if (s.status == 'V')
         {
            info->quality = 0;
            info->fixMode = 1;
         }
         else if (s.status == 'A')
         {
            // RMC says only whether the position is valid, so it raises the no-fix values and
            // leaves a quality or mode already set by GGA or GSA alone.
            if (info->quality == 0)
               info->quality = 2;
            if (info->fixMode == 1)
               info->fixMode = 2;
         }
         info->time.year = s.year;
         info->time.month = s.month;
         info->time.day = s.day;
         SetTimeOfDay(s, info);
         SetPosition(s, info);
         // Knots to km/h, the unit VTG gives directly: 10 knots become 18.52.
         info->speed = s.speedKnots * 1.852;
         info->direction = s.direction;
         info->kinds |= NMEA_RMC;
         break;
      case NMEA_VTG:
         info->direction = s.trueTrack;
         info->declination = s.magneticTrack;
         info->speed = s.speedKmh;
         info->kinds |= NMEA_VTG;
         break;
      default:
         break;
   }
}

// Returns the number of sentences merged, which the poller uses to learn whether to derive a new
// location. The state changes only after all the bytes have been framed, in the order the
// sentences came.
int NmeaParser::parse(const char *data, size_t length, NmeaInfo *info)
{
   size_t offset = 0;
   while (offset < length)
   {
      // Only a buffer full of what frames no sentence is discarded: pieces
      // fit what is free, so a sentence cut between two never is.
      if (m_fill + 1 >= sizeof(m_buffer))
         m_fill = 0;
      // The test above leaves room for at least one byte, so each pass advances and the loop ends.
      size_t piece = std::min(length - offset, sizeof(m_buffer) - 1 - m_fill);
      memcpy(m_buffer + m_fill, data + offset, piece);
      m_fill += piece;
      offset += piece;
      frame();
   }
   int merged = 0;
   while (!m_queue.empty())
   {
      merge(m_queue.front(), info);
      m_queue.pop_front();
      merged++;
   }
   return merged;
}
