// gps.ovs in the test agent, its receiver a pty pair made by socat that the
// test writes NMEA logs into; gpsd, replaying the same logs through
// gpsfake, gives the reference position, time and fix.
#include "agent-test-fixture.h"
#include "gps.h"
#include "peer-process.h"
#include "test-agent-subagents.h"

#include <peer-ports.h>
#include <temp-folder.h>
#include <wait-until.h>

#include <ovsrv-agent-errors.h>
#include <ovsubagent.h>

#include <jansson.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace
{
std::string Sentence(const char *body)
{
   char buffer[256];
   NmeaWriteSentence(buffer, sizeof(buffer), "$%s", body);
   return buffer;
}

// Three epochs at one place south and west, the last with milliseconds.
std::string ReceiverLog()
{
   std::string log;
   for (const char *time : { "123517.00", "123518.50", "123519.789" })
   {
      std::string t(time);
      log += Sentence(("GNGGA," + t + ",4807.038,S,01131.000,W,1,08,0.9,545.4,M,46.9,M,,").c_str());
      log += Sentence("GNGSA,A,3,04,05,,09,12,,,24,,,,,2.5,0.9,2.1");
      log += Sentence("GPGSV,3,1,11,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45");
      log += Sentence("GLGSV,2,1,07,65,40,083,46,66,17,308,41,67,07,344,39,68,22,228,45");
      log += Sentence(("GNRMC," + t + ",A,4807.038,S,01131.000,W,022.4,084.4,311226,003.1,W,A").c_str());
      log += Sentence("GNVTG,084.4,T,081.3,M,022.4,N,041.5,K,A");
   }
   return log;
}

struct Reference
{
   double latitude = NAN;
   double longitude = NAN;
   int mode = 0;
   std::vector<std::string> times;
};

// The TPV reports gpsd gives for the log, read with gpspipe.
Reference ReadGpsd(uint16_t port)
{
   Reference reference;
   std::string command = "timeout 10 gpspipe -w -n 40 127.0.0.1:" + std::to_string(port) + " 2>/dev/null";
   FILE *pipe = popen(command.c_str(), "r");
   if (pipe == nullptr)
      return reference;
   char line[4096];
   while (fgets(line, sizeof(line), pipe) != nullptr)
   {
      json_t *report = json_loads(line, 0, nullptr);
      if (json_is_object(report) && strcmp(json_string_value(json_object_get(report, "class")) ?: "", "TPV") == 0 &&
          json_is_number(json_object_get(report, "lat")))
      {
         reference.latitude = json_number_value(json_object_get(report, "lat"));
         reference.longitude = json_number_value(json_object_get(report, "lon"));
         reference.mode = static_cast<int>(json_integer_value(json_object_get(report, "mode")));
         if (json_is_string(json_object_get(report, "time")))
            reference.times.push_back(json_string_value(json_object_get(report, "time")));
      }
      json_decref(report);
   }
   pclose(pipe);
   return reference;
}

// The port of the gpsd that gpsfake started in its process group, once that
// gpsd holds it; 0 while it does not.
uint16_t GpsdPort(pid_t group)
{
   for (const auto &entry : std::filesystem::directory_iterator("/proc"))
   {
      std::string name = entry.path().filename();
      if (name.find_first_not_of("0123456789") != std::string::npos)
         continue;
      std::ifstream stat(entry.path() / "stat");
      std::string pid, command, state;
      pid_t parent = 0, processGroup = 0;
      if (!(stat >> pid >> command >> state >> parent >> processGroup) || (command != "(gpsd)") || (processGroup != group))
         continue;
      std::ifstream commandLine(entry.path() / "cmdline");
      std::vector<std::string> arguments;
      for (std::string argument; std::getline(commandLine, argument, '\0');)
         arguments.push_back(argument);
      for (size_t i = 0; i + 1 < arguments.size(); i++)
      {
         uint16_t port = (arguments[i] == "-S") ? static_cast<uint16_t>(std::stoi(arguments[i + 1])) : 0;
         if ((port != 0) && ProcessHoldsPort(std::stoi(pid), SOCK_STREAM, port))
            return port;
      }
   }
   return 0;
}

// gpsfake replaying the log on a port it finds free itself, started again
// when its gpsd did not get that port; null when no attempt got one.
std::unique_ptr<PeerProcess> StartGpsfake(const std::string &log, uint16_t *port)
{
   for (int attempt = 0; attempt < 5; attempt++)
   {
      auto gpsfake = std::make_unique<PeerProcess>(std::vector<std::string>{ "gpsfake", "-q", "-c", "0.05", "-P", "0", log });
      if (!gpsfake->running())
         return nullptr;
      *port = 0;
      WaitUntil([&] { return ((*port = GpsdPort(gpsfake->pid())) != 0) || ProcessEnded(gpsfake->pid()); }, 30000);
      if (*port != 0)
         return gpsfake;
   }
   return nullptr;
}

class GpsSubagentTest : public AgentLinkTest
{
 protected:
   TempFolder folder{ "gps-subagent" };
   TestAgentSubagents subagents{ agent };
   std::unique_ptr<PeerProcess> socat;

   GpsSubagentTest() : AgentLinkTest(L"gps") {}

   void TearDown() override
   {
      subagents.unload();
      AgentLinkTest::TearDown();
   }

   bool startPtyPair()
   {
      socat = std::make_unique<PeerProcess>(std::vector<std::string>{ "socat", "pty,raw,echo=0,link=" + folder.file("receiver"),
                                                                       "pty,raw,echo=0,link=" + folder.file("feed") });
      return WaitUntil([&] { return std::filesystem::exists(folder.file("receiver")) && std::filesystem::exists(folder.file("feed")); }, 10000);
   }

   std::wstring value(AgentConnection &conn, const wchar_t *name)
   {
      wchar_t buffer[256] = L"";
      uint32_t rcc = conn.getParameter(name, buffer, 256);
      return (rcc == ERR_SUCCESS) ? buffer : L"error " + std::to_wstring(rcc);
   }
};

TEST_F(GpsSubagentTest, PositionAndFixMatchGpsd)
{
   const std::string log = ReceiverLog();
   std::ofstream(folder.file("log.nmea"), std::ios::binary) << log;
   uint16_t gpsdPort = 0;
   std::unique_ptr<PeerProcess> gpsfake = StartGpsfake(folder.file("log.nmea"), &gpsdPort);
   ASSERT_NE(gpsfake, nullptr) << "gpsfake's gpsd did not get a port";
   ASSERT_TRUE(startPtyPair());

   const std::string device = folder.file("receiver") + ",4800,8,N,1";
   std::string ini = "[GPS]\nDevice = " + device + "\nUERE = 10\n";
   std::string error;
   ASSERT_TRUE(subagents.load({ SUBAGENT_DIR "/gps.ovs" }, ini, &error)) << error;
   startAgent();
   auto conn = connectToAgent();
   ASSERT_TRUE(conn->isConnected());
   // Nothing received yet.
   EXPECT_EQ(value(*conn, L"GPS.Fix"), L"1");
   EXPECT_EQ(value(*conn, L"GPS.QualityIndicator"), L"0");
   EXPECT_EQ(value(*conn, L"GPS.SerialConfig"), std::wstring(device.begin(), device.end()));

   int feed = open(folder.file("feed").c_str(), O_WRONLY | O_NOCTTY);
   ASSERT_GE(feed, 0);
   // The log is written again until the poller has read it whole (it may
   // open the port after the first writes).
   ASSERT_TRUE(WaitUntil([&] {
      EXPECT_EQ(write(feed, log.data(), log.size()), static_cast<ssize_t>(log.size()));
      return value(*conn, L"GPS.Fix") == L"3" && value(*conn, L"GPS.Satellites.InView") == L"18";
   }, 30000));
   close(feed);

   Reference gpsd;
   ASSERT_TRUE(WaitUntil([&] {
      gpsd = ReadGpsd(gpsdPort);
      return !gpsd.times.empty();
   }, 30000));
   EXPECT_NEAR(std::stod(value(*conn, L"GPS.Latitude")), gpsd.latitude, 1e-6);
   EXPECT_NEAR(std::stod(value(*conn, L"GPS.Longitude")), gpsd.longitude, 1e-6);
   EXPECT_EQ(value(*conn, L"GPS.Latitude"), L"-48.1173");
   EXPECT_EQ(value(*conn, L"GPS.Fix"), std::to_wstring(gpsd.mode));
   EXPECT_EQ(value(*conn, L"GPS.QualityIndicator"), L"1");
   EXPECT_EQ(value(*conn, L"GPS.Satellites.InUse"), L"8");
   EXPECT_EQ(value(*conn, L"GPS.HDOP"), L"0.90");
   EXPECT_EQ(value(*conn, L"GPS.Speed"), L"41.50");
   EXPECT_EQ(value(*conn, L"GPS.Elevation"), L"545.40");
   EXPECT_EQ(value(*conn, L"GPS.Direction"), L"84.40");
   std::wstring data = value(*conn, L"GPS.LocationData");
   EXPECT_EQ(data.substr(0, data.find(L',', data.find(L',', data.find(L',', data.find(L',') + 1) + 1) + 1) + 3),
             L"1,3,-48.117300,-11.516667,9,") << data;
   EXPECT_FALSE(value(*conn, L"GPS.LatitudeText").empty());
   EXPECT_EQ(value(*conn, L"GPS.Location"), value(*conn, L"GPS.LatitudeText") + L" " + value(*conn, L"GPS.LongitudeText"));

   // The parser's time of each epoch is one that gpsd reports.
   NmeaParser parser;
   NmeaInfo info;
   NmeaResetInfo(&info);
   std::vector<std::string> parsed;
   for (size_t start = 0; start < log.size();)
   {
      size_t end = log.find('\n', start) + 1;
      if (parser.parse(log.data() + start, end - start, &info) > 0 && (info.kinds & NMEA_RMC) != 0)
      {
         char text[64];
         snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", info.time.year + 1900, info.time.month + 1, info.time.day,
                  info.time.hour, info.time.minute, info.time.second, info.time.milliseconds);
         if (parsed.empty() || parsed.back() != text)
            parsed.push_back(text);
      }
      start = end;
   }
   ASSERT_EQ(parsed.size(), 3u);
   for (const std::string &time : parsed)
      EXPECT_NE(std::find(gpsd.times.begin(), gpsd.times.end(), time), gpsd.times.end()) << time;
}

TEST_F(GpsSubagentTest, DeviceIsRequired)
{
   std::string error;
   EXPECT_FALSE(subagents.load({ SUBAGENT_DIR "/gps.ovs" }, "[GPS]\nUERE = 10\n", &error));
   subagents.unload();
   // A port that is not there yet is no reason to refuse.
   ASSERT_TRUE(subagents.load({ SUBAGENT_DIR "/gps.ovs" }, "[GPS]\nDevice = " + folder.file("absent") + "\n", &error)) << error;
   // An entry whose selector the shared handler does not know.
   const SubagentParameter &entry = subagents.loaded()[0].descriptor->parameters[0];
   wchar_t value[256] = L"";
   EXPECT_EQ(entry.handler(L"GPS.Direction", L"Z", value, nullptr), SUBAGENT_RC_UNSUPPORTED);
   EXPECT_EQ(entry.handler(L"GPS.Direction", L"D", value, nullptr), SUBAGENT_RC_SUCCESS);
}
} // namespace
