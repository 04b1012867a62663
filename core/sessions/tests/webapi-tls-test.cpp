// The web API's TLS forwarder: the command line and output of a recording
// script standing in for it, restart pauses on a test clock, configuration
// errors, and a request through the shipped stunnel4 wrapper with a
// self-signed certificate from the openssl CLI.
#include "../../nodes/tests/closed-port.h"
#include "core-db-environment.h"
#include "log-capture.h"
#include "webapi-tls.h"

#include <ovcore-kernel-config.h>
#include <ovcore-sessions-webapi.h>
#include <ovcore-sessions.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::string TempPath(const char *name)
{
   return std::string(testing::TempDir()) + "webapi-tls-" + std::to_string(getpid()) + "-" + name;
}

// The limit only guards against a hang.
bool WaitFor(const std::function<bool()> &done)
{
   for (int i = 0; i < 3000; i++)
   {
      if (done())
         return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   }
   return false;
}

std::vector<std::string> FileLines(const std::string &path)
{
   std::ifstream file(path);
   std::vector<std::string> lines;
   for (std::string line; std::getline(file, line);)
      lines.push_back(line);
   return lines;
}

// Records its arguments, prints a line and exits at once with code 3.
std::string RecordingForwarder(const std::string &argvFile)
{
   std::string path = TempPath("recorder.sh");
   // Written aside and moved, so a run cut short by the stop leaves the last whole record.
   std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << argvFile << ".$$'\nmv '" << argvFile << ".$$' '" << argvFile
                       << "'\nprintf 'line one\\r\\n'\nexit 3\n";
   chmod(path.c_str(), 0755);
   return path;
}

void ConfigureRestAPI(const wchar_t *httpAddress, uint32_t httpPort, const std::string &forwarder, const wchar_t *key)
{
   ASSERT_TRUE(g_serverConfig.setValue(L"/RESTAPI/Address", httpAddress));
   ASSERT_TRUE(g_serverConfig.setValue(L"/RESTAPI/Port", httpPort));
   ASSERT_TRUE(g_serverConfig.setValue(L"/RESTAPI/TLSEnable", L"true"));
   ASSERT_TRUE(g_serverConfig.setValue(L"/RESTAPI/TLSAddress", L"127.0.0.1"));
   ASSERT_TRUE(g_serverConfig.setValue(L"/RESTAPI/TLSPort", static_cast<uint32_t>(8443)));
   ASSERT_TRUE(g_serverConfig.setValue(L"/RESTAPI/TLSCertificate", L"/etc/orvane/web.crt"));
   ASSERT_TRUE(g_serverConfig.setValue(L"/RESTAPI/TLSCertificateKey", key));
   ASSERT_TRUE(g_serverConfig.setValue(L"/RESTAPI/ReproxyPath", String(forwarder.c_str(), forwarder.size()).cstr()));
}

// Pauses pass at once and are recorded; the clock moves by each pause only,
// so every run of the forwarder is a quick one.
struct TestClock
{
   static inline std::mutex lock;
   static inline std::vector<uint32_t> pauses;
   static inline int64_t now = 0;

   static int64_t read()
   {
      std::lock_guard<std::mutex> guard(lock);
      return now;
   }
   static bool pass(Condition *stop, uint32_t ms)
   {
      std::lock_guard<std::mutex> guard(lock);
      pauses.push_back(ms);
      now += ms;
      return stop->isSet();
   }
   static size_t count()
   {
      std::lock_guard<std::mutex> guard(lock);
      return pauses.size();
   }
};
const ReproxyClock PASSING_CLOCK = {TestClock::read, TestClock::pass};

// Waits for the stop alone, so a stop that did not wake the monitor hangs.
bool WaitForStopOnly(Condition *stop, uint32_t)
{
   return stop->wait(INFINITE);
}
const ReproxyClock STOP_ONLY_CLOCK = {TestClock::read, WaitForStopOnly};

} // namespace

TEST(WebApiTlsTest, RestartPausesDoubleUpToFiveMinutesAndResetAfterALongRun)
{
   struct Case
   {
      uint32_t delay;
      bool ranLong;
      uint32_t next;
   };
   const Case cases[] = {{0, false, 5000}, {5000, false, 10000}, {160000, false, 300000}, {300000, false, 300000},
                         {300000, true, 5000}, {0, true, 5000}};
   for (const Case &c : cases)
      EXPECT_EQ(NextReproxyRestartDelay(c.delay, c.ranLong), c.next) << c.delay << " " << c.ranLong;
}

TEST(WebApiTlsTest, ForwarderGetsTheCommandLineAndIsRestartedWithGrowingPauses)
{
   std::string argvFile = TempPath("argv");
   std::string forwarder = RecordingForwarder(argvFile);
   struct Case
   {
      const wchar_t *httpAddress;
      uint32_t httpPort;   // 0: the port the system gives
      const char *target;  // the host part of the forwarding URL
      bool warns;
      const wchar_t *tlsAddress;
      const char *listen;
   };
   const Case cases[] = {
      {L"localhost", 0, "127.0.0.1", false, L"127.0.0.1", "127.0.0.1:8443"},
      {L"any", 0, "127.0.0.1", true, L"0.0.0.0", "0.0.0.0:8443"},
      // Not an address of this host: the HTTP server fails, the forwarder still starts.
      {L"192.0.2.10", 18080, "192.0.2.10", true, L"127.0.0.1", "127.0.0.1:8443"},
      {L"::1", 0, "[::1]", false, L"::1", "[::1]:8443"},
      {L"::", 0, "[::1]", true, L"::", "[::]:8443"},
      {L"2001:db8::10", 18080, "[2001:db8::10]", true, L"2001:db8::20", "[2001:db8::20]:8443"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.target);
      SetReproxyClock(&PASSING_CLOCK);
      TestClock::pauses.clear();
      remove(argvFile.c_str());
      LogCapture log(9);
      ConfigureRestAPI(c.httpAddress, c.httpPort, forwarder, L"/etc/orvane/web.key");
      ASSERT_TRUE(g_serverConfig.setValue(L"/RESTAPI/TLSAddress", c.tlsAddress));
      ASSERT_TRUE(InitRestAPI());
      StartRestAPIServer();
      std::string target = std::string(c.target) + ":" + std::to_string((c.httpPort != 0) ? c.httpPort : GetRestAPIPort());
      EXPECT_TRUE(WaitFor([] { return TestClock::count() >= 9; })) << log.dump();
      ShutdownRestAPI();
      SetReproxyClock(nullptr);

      const std::vector<std::string> expected = {std::string("--listen=") + c.listen, "--ssl.type=static", "--ssl.cert=/etc/orvane/web.crt",
                                                 "--ssl.key=/etc/orvane/web.key", "--static.enabled",
                                                 "--static.rule=*,^/(.*),http://" + target + "/$1"};
      EXPECT_EQ(FileLines(argvFile), expected);
      std::wstring commandLine = L"Starting reproxy: ['" + std::wstring(forwarder.begin(), forwarder.end()) + L"'";
      for (const std::string &argument : expected)
         commandLine += L", '" + std::wstring(argument.begin(), argument.end()) + L"'";
      EXPECT_TRUE(log.contains(commandLine + L"]")) << log.dump();
      std::vector<std::wstring> output = log.messagesStartingWith(L"I [restapi.reproxy] ");
      ASSERT_FALSE(output.empty()) << log.dump();
      EXPECT_EQ(output[0], L"I [restapi.reproxy] line one");
      EXPECT_TRUE(log.contains(L"Reproxy process exited with code 3"));
      EXPECT_TRUE(log.contains(L"Waiting 300 seconds before restarting reproxy"));
      EXPECT_EQ(log.contains(L"TLS is enabled but RestAPI HTTP listener is bound to a non-loopback address"), c.warns);
      EXPECT_TRUE(log.contains(L"Reproxy monitor thread stopped"));

      std::vector<uint32_t> pauses(TestClock::pauses.begin(), TestClock::pauses.begin() + 9);
      EXPECT_EQ(pauses, (std::vector<uint32_t>{5000, 10000, 20000, 40000, 80000, 160000, 300000, 300000, 300000}));
   }
}

TEST(WebApiTlsTest, StopEndsThePauseBeforeARestart)
{
   std::string forwarder = RecordingForwarder(TempPath("argv-stop"));
   SetReproxyClock(&STOP_ONLY_CLOCK);
   LogCapture log(9);
   ConfigureRestAPI(L"localhost", 0, forwarder, L"/etc/orvane/web.key");
   ASSERT_TRUE(InitRestAPI());
   StartRestAPIServer();
   EXPECT_TRUE(WaitFor([&] { return log.contains(L"Waiting 5 seconds before restarting reproxy"); })) << log.dump();
   ShutdownRestAPI();
   SetReproxyClock(nullptr);
   EXPECT_EQ(log.count(L"Reproxy process started"), 1u);
   EXPECT_TRUE(log.contains(L"Reproxy stopped"));
}

TEST(WebApiTlsTest, IncompleteConfigurationLeavesPlainHttpAlone)
{
   struct Case
   {
      const wchar_t *key;
      const wchar_t *tlsAddress;
      uint32_t tlsPort;
      const wchar_t *error;
   };
   const Case cases[] = {
      {L"", L"127.0.0.1", 8443, L"TLS is enabled but TLSCertificate and/or TLSCertificateKey are not configured"},
      {L"/etc/orvane/web.key", L"not-an-address", 8443, L"Invalid TLS listener address \"not-an-address\""},
      // 65536 and 74979 would be ports 0 and 9443 when cut to 16 bits.
      {L"/etc/orvane/web.key", L"127.0.0.1", 65536, L"Invalid TLS listener port 65536"},
      {L"/etc/orvane/web.key", L"127.0.0.1", 74979, L"Invalid TLS listener port 74979"},
      {L"/etc/orvane/web.key", L"127.0.0.1", 0, L"Invalid TLS listener port 0"},
   };
   for (const Case &c : cases)
   {
      LogCapture log(9);
      ConfigureRestAPI(L"localhost", 0, "/nonexistent/reproxy", c.key);
      ASSERT_TRUE(g_serverConfig.setValue(L"/RESTAPI/TLSAddress", c.tlsAddress));
      ASSERT_TRUE(g_serverConfig.setValue(L"/RESTAPI/TLSPort", c.tlsPort));
      ASSERT_TRUE(InitRestAPI());
      StartRestAPIServer();
      EXPECT_NE(GetRestAPIPort(), 0);
      ShutdownRestAPI();
      EXPECT_TRUE(log.contains(c.error)) << log.dump();
      EXPECT_FALSE(log.contains(L"Reproxy monitor thread started"));
   }
}

TEST(WebApiTlsTest, RequestsReachTheHttpListenerThroughTheStunnelWrapper)
{
   std::string certificates = TempPath("certs");
   ASSERT_EQ(system(("bash " TEST_CERTS_SCRIPT " " + certificates).c_str()), 0);
   std::string certificate = certificates + "/server.crt", key = certificates + "/server.key";
   uint16_t tlsPort = ClosedLoopbackPort();

   LogCapture log(9);
   ConfigureRestAPI(L"localhost", 0, REPROXY_WRAPPER, String(key.c_str(), key.size()).cstr());
   ASSERT_TRUE(g_serverConfig.setValue(L"/RESTAPI/TLSCertificate", String(certificate.c_str(), certificate.size()).cstr()));
   ASSERT_TRUE(g_serverConfig.setValue(L"/RESTAPI/TLSPort", static_cast<uint32_t>(tlsPort)));
   ASSERT_TRUE(InitRestAPI());
   StartRestAPIServer();

   std::string headers = TempPath("tls-headers");
   std::string command = "curl -s -m 10 --cacert " + certificate + " -D " + headers + " -o /dev/null https://127.0.0.1:" +
                         std::to_string(tlsPort) + "/nowhere-over-tls";
   bool answered = WaitFor([&] { return system(command.c_str()) == 0; });
   ShutdownRestAPI();
   EXPECT_EQ(system(("rm -rf " + certificates).c_str()), 0);
   ASSERT_TRUE(answered) << log.dump();

   std::ifstream file(headers);
   std::stringstream text;
   text << file.rdbuf();
   EXPECT_EQ(text.str().rfind("HTTP/1.1 404", 0), 0u) << text.str();
   EXPECT_NE(text.str().find("X-Frame-Options: DENY"), std::string::npos) << text.str();
   EXPECT_FALSE(log.messagesStartingWith(L"I [restapi.reproxy] ").empty()) << log.dump();
}
