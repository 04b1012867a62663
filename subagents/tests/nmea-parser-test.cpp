// The NMEA parser fed bytes: framing and checksums, the five sentence kinds
// from several talkers, the merge into the navigation state; and the
// receiver's line settings and location.
#include "gps.h"

#include <ovserial.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
// A sentence with its checksum and line end.
std::string Sentence(const char *body)
{
   char buffer[256];
   NmeaWriteSentence(buffer, sizeof(buffer), "$%s", body);
   return buffer;
}

struct Fed
{
   NmeaInfo info;
   int merged;
   std::vector<std::string> errors;
};

Fed Feed(const std::string &bytes, size_t chunk = SIZE_MAX)
{
   Fed fed;
   NmeaResetInfo(&fed.info);
   NmeaParser parser;
   parser.setErrorCallback([&](const char *message) { fed.errors.push_back(message); });
   fed.merged = 0;
   for (size_t offset = 0; offset < bytes.size(); offset += chunk)
   {
      std::string piece = bytes.substr(offset, chunk);
      fed.merged += parser.parse(piece.data(), piece.size(), &fed.info);
   }
   return fed;
}

TEST(NmeaParser, EachKindFromAnyTalker)
{
   for (const char *talker : { "GP", "GN", "BD" })
   {
      SCOPED_TRACE(talker);
      std::string t(talker);
      std::string log = Sentence((t + "GGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,").c_str()) +
                        Sentence((t + "GSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1").c_str()) +
                        Sentence((t + "GSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45").c_str()) +
                        Sentence((t + "RMC,225446,A,4916.45,N,12311.12,W,000.5,054.7,191194,020.3,E").c_str()) +
                        Sentence((t + "VTG,054.7,T,034.4,M,005.5,N,010.2,K").c_str());
      Fed fed = Feed(log);
      EXPECT_EQ(fed.merged, 5);
      EXPECT_EQ(fed.info.kinds, NMEA_GGA | NMEA_GSA | NMEA_GSV | NMEA_RMC | NMEA_VTG);
      EXPECT_EQ(fed.info.quality, 1);
      EXPECT_EQ(fed.info.satellitesInUse, 8);
      EXPECT_DOUBLE_EQ(fed.info.elevation, 545.4);
      EXPECT_EQ(fed.info.fixMode, 3);
      EXPECT_DOUBLE_EQ(fed.info.pdop, 2.5);
      EXPECT_DOUBLE_EQ(fed.info.hdop, 1.3);
      EXPECT_DOUBLE_EQ(fed.info.vdop, 2.1);
      EXPECT_EQ(fed.info.satellitesInView, 8);
      // RMC came after GGA: its position and date; VTG's track and speed last.
      EXPECT_DOUBLE_EQ(fed.info.latitude, 4916.45);
      EXPECT_DOUBLE_EQ(fed.info.longitude, -12311.12);
      EXPECT_EQ(fed.info.time.year, 94);
      EXPECT_EQ(fed.info.time.month, 10);
      EXPECT_EQ(fed.info.time.day, 19);
      EXPECT_EQ(fed.info.time.hour, 22);
      EXPECT_DOUBLE_EQ(fed.info.direction, 54.7);
      EXPECT_DOUBLE_EQ(fed.info.declination, 34.4);
      EXPECT_DOUBLE_EQ(fed.info.speed, 10.2);
      EXPECT_TRUE(fed.errors.empty());
   }
}

TEST(NmeaParser, BrokenInputIsDroppedSentenceBySentence)
{
   const std::string good = Sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
   std::string wrongChecksum = good;
   wrongChecksum[wrongChecksum.size() - 3] = (wrongChecksum[wrongChecksum.size() - 3] == '0') ? '1' : '0';
   struct Case
   {
      const char *what;
      std::string bytes;
      int merged;
      const char *error;
   };
   const Case cases[] = {
      { "wrong checksum, then a good one", wrongChecksum + good, 1, nullptr },
      { "garbage before the dollar", "\x01noise$GPG" + good, 1, nullptr },
      { "lower-case talker", Sentence("gpGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), 0, nullptr },
      { "unknown kind", Sentence("GPZDA,201530.00,04,07,2002,00,00"), 0, nullptr },
      { "no line end after the checksum, then a good one", good.substr(0, good.size() - 2) + "XY" + good, 1, nullptr },
      { "GGA one field short", Sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M"), 0, "GGA parse error!" },
      { "GGA time of 7 digits", Sentence("GPGGA,1235190,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), 0,
        "Parse of time error (format error)!" },
      { "GGA time not digits", Sentence("GPGGA,12a519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), 0, "GGA time parse error!" },
      { "GSA short", Sentence("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3"), 0, "GSA parse error!" },
      { "RMC without the mode field", Sentence("GPRMC,225446,A,4916.45,N,12311.12,W,000.5,054.7,191194,020.3,E"), 1, nullptr },
      { "RMC with the mode field", Sentence("GPRMC,225446,A,4916.45,N,12311.12,W,000.5,054.7,191194,020.3,E,A"), 1, nullptr },
      { "RMC with 12 fields", Sentence("GPRMC,225446,A,4916.45,N,12311.12,W,000.5,054.7,191194,020.3"), 0, "RMC parse error!" },
      { "VTG short", Sentence("GPVTG,054.7,T,034.4,M,005.5,N,010.2"), 0, "VTG parse error!" },
      { "VTG units out of order", Sentence("GPVTG,054.7,M,034.4,T,005.5,N,010.2,K"), 0, "VTG parse error (format error)!" },
      { "GSV last sentence of a group", Sentence("GPGSV,3,3,09,31,40,083,46"), 1, nullptr },
      { "GSV last sentence short", Sentence("GPGSV,3,3,10,31,40,083,46"), 0, "GSV parse error!" },
      { "GSV full sentence short", Sentence("GPGSV,3,1,12,31,40,083,46"), 0, "GSV parse error!" },
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      Fed fed = Feed(c.bytes);
      EXPECT_EQ(fed.merged, c.merged);
      if (c.error != nullptr)
      {
         ASSERT_EQ(fed.errors.size(), 1u);
         EXPECT_EQ(fed.errors[0], c.error);
      }
      if (c.merged == 0)
         EXPECT_EQ(fed.info.kinds, 0);
   }
}

TEST(NmeaParser, SplitAndJoinedLines)
{
   std::string log;
   for (int i = 0; i < 30; i++)
      log += Sentence("GNGGA,123519,4807.038,S,01131.000,W,2,11,0.9,545.4,M,46.9,M,,") + Sentence("GNVTG,054.7,T,034.4,M,005.5,N,010.2,K");
   ASSERT_GT(log.size(), 2048u);
   for (size_t chunk : { static_cast<size_t>(1), static_cast<size_t>(7), static_cast<size_t>(100), log.size() })
   {
      SCOPED_TRACE(chunk);
      Fed fed = Feed(log, chunk);
      EXPECT_EQ(fed.merged, 60);
      EXPECT_DOUBLE_EQ(fed.info.latitude, -4807.038);
      EXPECT_DOUBLE_EQ(fed.info.longitude, -1131.0);
      EXPECT_EQ(fed.info.quality, 2);
   }
}

TEST(NmeaParser, FractionalSecondsScaleByTheirDigits)
{
   struct Case
   {
      const char *time;
      int32_t milliseconds;
   };
   const Case cases[] = { { "123519", 0 }, { "123519.5", 500 }, { "123519.05", 50 }, { "123519.78", 780 }, { "123519.789", 789 } };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.time);
      Fed fed = Feed(Sentence((std::string("GPGGA,") + c.time + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,").c_str()) +
                     Sentence((std::string("GPRMC,") + c.time + ",A,4807.038,N,01131.000,E,022.4,084.4,230324,003.1,W").c_str()));
      ASSERT_EQ(fed.merged, 2);
      EXPECT_EQ(fed.info.time.hour, 12);
      EXPECT_EQ(fed.info.time.minute, 35);
      EXPECT_EQ(fed.info.time.second, 19);
      EXPECT_EQ(fed.info.time.milliseconds, c.milliseconds);
      EXPECT_EQ(fed.info.time.year, 124);
   }
}

TEST(NmeaParser, RmcStatusAndHemispheres)
{
   const std::string gga = Sentence("GPGGA,123519,4807.038,S,01131.000,W,1,08,0.9,545.4,M,46.9,M,,");
   Fed fed = Feed(gga + Sentence("GPRMC,123520,V,4807.038,N,01131.000,E,022.4,084.4,230395,003.1,W"));
   EXPECT_EQ(fed.info.quality, 0);
   EXPECT_EQ(fed.info.fixMode, 1);
   EXPECT_EQ(fed.info.time.year, 95);
   EXPECT_DOUBLE_EQ(fed.info.latitude, 4807.038);
   EXPECT_NEAR(fed.info.speed, 22.4 * 1.852, 1e-9);

   fed = Feed(Sentence("GPRMC,123520,A,4807.038,S,01131.000,W,022.4,084.4,230395,003.1,W"));
   EXPECT_EQ(fed.info.quality, 2);
   EXPECT_EQ(fed.info.fixMode, 2);
   EXPECT_DOUBLE_EQ(fed.info.latitude, -4807.038);
   EXPECT_DOUBLE_EQ(fed.info.longitude, -1131.0);
   // A fix quality already above none is kept.
   fed = Feed(gga + Sentence("GPRMC,123520,A,4807.038,S,01131.000,W,022.4,084.4,230395,003.1,W"));
   EXPECT_EQ(fed.info.quality, 1);
}

TEST(NmeaParser, SatellitesInViewOverSystemsAndCycles)
{
   NmeaInfo info;
   NmeaResetInfo(&info);
   NmeaParser parser;
   auto feed = [&](const char *body) {
      std::string s = Sentence(body);
      parser.parse(s.data(), s.size(), &info);
   };
   const char *gp = "GPGSV,3,1,11,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45";
   const char *gl = "GLGSV,2,1,07,65,40,083,46,66,17,308,41,67,07,344,39,68,22,228,45";
   feed(gp);
   feed("GPGSV,3,2,11,03,40,083,46,04,17,308,41,05,07,344,39,06,22,228,45");
   feed(gl);
   EXPECT_EQ(info.satellitesInView, 18);
   feed(gp);
   feed(gl);
   EXPECT_EQ(info.satellitesInView, 18);
   // GL falls silent: its 7 count for one more cycle, then go.
   feed(gp);
   EXPECT_EQ(info.satellitesInView, 18);
   feed(gp);
   EXPECT_EQ(info.satellitesInView, 18);
   feed(gp);
   EXPECT_EQ(info.satellitesInView, 11);
   // A sentence index above the count changes nothing.
   feed("GPGSV,1,2,05,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45");
   EXPECT_EQ(info.satellitesInView, 11);
   // Counts no receiver sends neither wrap the total nor the group rule.
   feed("GPGSV,3,1,2000000000,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45");
   feed("GLGSV,3,1,2000000000,65,40,083,46,66,17,308,41,67,07,344,39,68,22,228,45");
   EXPECT_EQ(info.satellitesInView, INT32_MAX);
   feed("GPGSV,3,536870913,11,01,40,083,46");
   EXPECT_EQ(info.satellitesInView, INT32_MAX);
}

TEST(NmeaParser, ResetStateAndWriter)
{
   NmeaInfo info;
   NmeaResetInfo(&info);
   EXPECT_EQ(info.fixMode, 1);
   EXPECT_EQ(info.quality, 0);
   EXPECT_GT(info.time.year, 120);
   char buffer[16];
   NmeaWriteSentence(buffer, sizeof(buffer), "$%s", "GPXYZ,1");
   EXPECT_STREQ(buffer, "$GPXYZ,1*51\r\n");
   NmeaWriteSentence(buffer, sizeof(buffer), "$%s", "GPXYZ,123456");
   EXPECT_STREQ(buffer, "               ");
}

TEST(GpsReceiver, LineSettingsAndLocation)
{
   struct Case
   {
      const wchar_t *device;
      const wchar_t *port;
      int speed, dataBits, parity, stopBits;
   };
   const Case cases[] = {
      { L"/dev/ttyUSB0", L"/dev/ttyUSB0", 4800, 8, SERIAL_PARITY_NONE, SERIAL_ONE_STOP_BIT },
      { L"", L"/dev/ttyS0", 4800, 8, SERIAL_PARITY_NONE, SERIAL_ONE_STOP_BIT },
      { L",9600", L"/dev/ttyS0", 9600, 8, SERIAL_PARITY_NONE, SERIAL_ONE_STOP_BIT },
      { L"/dev/ttyUSB0,9600,7,E,2", L"/dev/ttyUSB0", 9600, 7, SERIAL_PARITY_EVEN, SERIAL_TWO_STOP_BITS },
      { L"/dev/ttyUSB0,9600,7,odd,1", L"/dev/ttyUSB0", 9600, 7, SERIAL_PARITY_ODD, SERIAL_ONE_STOP_BIT },
      { L"/dev/ttyUSB0,9600,9,E,2", L"/dev/ttyUSB0", 9600, 8, SERIAL_PARITY_NONE, SERIAL_ONE_STOP_BIT },
      { L"/dev/ttyUSB0,0,7,E,2", L"/dev/ttyUSB0", 4800, 8, SERIAL_PARITY_NONE, SERIAL_ONE_STOP_BIT },
      { L"/dev/ttyUSB0,19200,6,x,2", L"/dev/ttyUSB0", 19200, 6, SERIAL_PARITY_NONE, SERIAL_TWO_STOP_BITS },
   };
   for (const Case &c : cases)
   {
      SerialLineSettings s = ParseSerialSettings(c.device);
      EXPECT_EQ(s.port, c.port) << c.device;
      EXPECT_EQ(s.speed, c.speed) << c.device;
      EXPECT_EQ(s.dataBits, c.dataBits) << c.device;
      EXPECT_EQ(s.parity, c.parity) << c.device;
      EXPECT_EQ(s.stopBits, c.stopBits) << c.device;
   }

   NmeaInfo info = {};
   info.latitude = -4807.038;
   info.longitude = 1131.5;
   info.hdop = 0.9;
   GeoLocation location = LocationFromNavigation(info, 10, 1700000000);
   EXPECT_NEAR(location.getLatitude(), -48.1173, 1e-9);
   EXPECT_NEAR(location.getLongitude(), 11.525, 1e-9);
   EXPECT_EQ(location.getAccuracy(), 9);
   EXPECT_EQ(location.getType(), GL_GPS);
   EXPECT_EQ(location.getTimestamp(), 1700000000);
}
} // namespace
