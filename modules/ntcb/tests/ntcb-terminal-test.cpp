// Terminals of the fake terminal (fake-terminal.py) against the module's
// listener: handshakes, FLEX negotiation, records reaching the mobile
// device in order, broken bytes, a stalled terminal, the session limit with
// identifier reuse, connections without a handshake held to their cap per
// address and to the handshake deadline and giving way to a terminal, the
// console listing, many terminals at once, and shutdown with sessions open.
#include "capturing-console.h"
#include "core-db-environment.h"
#include "log-capture.h"
#include "loopback-socket.h"
#include "lookup-tree.h"
#include "temp-folder.h"
#include "wait-until.h"

#include <ntcb-listener.h>
#include <ntcb-registry.h>
#include <ntcb-session.h>
#include <ntcb-wire.h>

#include <ovcore-classes-mobiledevice.h>
#include <ovcore-classes-mobilesession.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-dc-services-origins.h>
#include <ovcore-server.h>

#include <ovconfig.h>
#include <ovsrvflags.h>
#include <ovthreadpool.h>

#include "hex-text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace
{
// Record times are offsets from this fixed second, so the report times the tests expect are exact.
constexpr int64_t T0 = 1767225600;


// One run of the fake terminal, its lines read as they come. The script
// bounds every wait of its own, so reading a line always ends.
class FakeTerminal
{
 public:
   // The temporary stream closes at the end of its statement, so the scenario is complete on disk
   // before the script starts. If popen fails, m_pipe stays null and each wait returns empty text.
   FakeTerminal(uint16_t port, const std::string &scenario) : m_folder("ntcb-terminal")
   {
      std::string file = m_folder.path() + "/scenario.json";
      std::ofstream(file) << scenario;
      std::string command = "python3 " FAKE_TERMINAL " " + std::to_string(port) + " " + file;
      m_pipe = popen(command.c_str(), "r");
   }
   // Waits for the script to end while the folder with its scenario still exists, since members
   // are destroyed after this body.
   ~FakeTerminal() { finish(); }

   // The rest of the first line that begins with the prefix; empty when the
   // terminal ended first.
   std::string waitFor(const std::string &prefix)
   {
      char line[4096];
      while (m_pipe != nullptr && fgets(line, sizeof(line), m_pipe) != nullptr)
      {
         std::string text(line);
         if (!text.empty() && text.back() == '\n')
            text.pop_back();
         // Lines that do not match are kept as well, so waitForLines and lines() still see what a
         // wait has passed over.
         m_lines.push_back(text);
         // The character after the prefix is dropped too: "0 ack 7e43b9" gives "7e43b9" for "0
         // ack". A line equal to the prefix gives "(empty)", which keeps it apart from the empty
         // text that means the terminal ended.
         if (text.compare(0, prefix.size(), prefix) == 0)
            return text.size() > prefix.size() ? text.substr(prefix.size() + 1) : "(empty)";
      }
      return "";
   }

   // Reads until count lines hold the text; false when the terminal ended
   // first.
   bool waitForLines(const std::string &text, int count)
   {
      // Counts over all lines read so far, including those taken by earlier waits, so the order of
      // the waits does not matter.
      auto seen = [&] {
         return std::count_if(m_lines.begin(), m_lines.end(), [&](const std::string &l) { return l.find(text) != std::string::npos; });
      };
      // An empty prefix matches whatever line comes, so each round reads one more line.
      while (seen() < count)
         if (waitFor("").empty())
            return false;
      return true;
   }

   void finish()
   {
      if (m_pipe != nullptr)
      {
         // No line is expected to begin with this control character, so the loop reads to the end
         // of the output. Draining the pipe first keeps a script that is still printing from
         // blocking while pclose waits for it.
         while (!waitFor("\x01").empty())
            ;
         pclose(m_pipe);
         // Makes a second call, such as the destructor's after an explicit finish, do nothing.
         m_pipe = nullptr;
      }
   }

   std::string folder() const { return m_folder.path(); }
   const std::vector<std::string> &lines() const { return m_lines; }

 private:
   TempFolder m_folder;
   FILE *m_pipe = nullptr;
   std::vector<std::string> m_lines;
};

// Goes through the console command, so the tests see the sessions as an operator would, and each
// listing also checks that the command is accepted.
std::wstring Listing()
{
   CapturingConsole console;
   EXPECT_TRUE(ProcessNtcbConsoleCommand(L"ntcb sessions", &console));
   return console.output;
}

int SessionCount()
{
   std::wstring listing = Listing();
   // Two of the listing's line ends belong to no session: six line ends mean four sessions, two
   // mean none.
   return static_cast<int>(std::count(listing.begin(), listing.end(), L'\n')) - 2;
}

// The sessions the listing shows from that address.
int SessionsFrom(const char *address)
{
   std::wstring listing = Listing();
   std::wstring column = L"| " + std::wstring(address, address + strlen(address)) + L" ";
   int count = 0;
   for (size_t at = listing.find(column); at != std::wstring::npos; at = listing.find(column, at + 1))
      count++;
   return count;
}

// The session identifier the listing shows beside the device's name.
int SessionOf(const std::wstring &deviceName)
{
   std::wstring listing = Listing();
   // The name goes into the pattern unescaped, so it must hold no characters special to a regular
   // expression. With several sessions of one device the first row counts; with none the result is
   // -1.
   std::wregex line(L" +([0-9]+) \\| [^|]* \\| " + deviceName + L"\n");
   std::wsmatch match;
   return std::regex_search(listing, match, line) ? std::stoi(match[1].str()) : -1;
}

// Fields 3, 7, 10, 11 and 13: time, signal level, latitude, longitude,
// speed.
const char *const NEGOTIATE = R"({"negotiate": {"protocol": 45, "structure": 20, "count": 13, "mask": "2268"}})";

// The JSON keys are field numbers. Positions are in 1/600000 of a degree, so a latitude of
// 18000000 is 30 degrees and the fixed longitude is 1 degree.
std::string Record(int64_t time, int latitude, double speed)
{
   return "{\"3\": " + std::to_string(time) + ", \"7\": 10, \"10\": " + std::to_string(latitude) + ", \"11\": 600000, \"13\": " +
          std::to_string(speed) + "}";
}

// Each test gets a running module with three known devices and fresh thread pools. A test that
// needs other limits shuts the module down and calls start again, which also changes port.
class NtcbTerminalTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 2);
      // Created before the module starts, because telemetry records are queued on this pool.
      g_mobileThreadPool = ThreadPoolCreate(L"MOBILE", 2, 8);
      truck = Insert(std::make_shared<MobileDevice>(L"truck-7", L"867530900012345"));
      Insert(std::make_shared<MobileDevice>(L"truck-8", L"867530900012346"));
      Insert(std::make_shared<MobileDevice>(L"truck-9", L"867530900012347"));
      // The first item accepts pushed values. The second has another origin, so each record that
      // carries a signal level logs one refusal, which the tests can count.
      addItem(701, L"NTCB.Speed", DCI_ORIGIN_PUSH);
      addItem(702, L"NTCB.GSM.SignalLevel", DCI_ORIGIN_INTERNAL);
      // Long enough that a slow machine does not drop a session by accident; the tests about
      // timeouts set their own.
      SetNtcbReadTimeoutMs(20000);
      SetNtcbHandshakeTimeoutMs(20000);
      start(256);
   }

   void TearDown() override
   {
      // First, so that the read threads have ended before the pool they queue records on is
      // destroyed.
      ShutdownNtcbModule();
      // These descriptors are the test's own and have to be closed here even when the listener has
      // already closed its end.
      for (int s : idle)
         close(s);
      ThreadPoolDestroy(g_mobileThreadPool);
      g_mobileThreadPool = nullptr;
      ThreadPoolDestroy(g_mainThreadPool);
      g_mainThreadPool = nullptr;
      ResetObjectStore();
      ClearTables({L"object_properties", L"acl", L"dc_targets", L"mobile_devices"});
   }

   void start(int sessionLimit, int preHandshakePerAddress = 16)
   {
      Config config;
      // Port 0 lets the system choose a free one. The number is known only once the listener is
      // bound, hence the wait before port is set.
      config.setValue(L"/NTCB/ListenerPort", 0);
      config.setValue(L"/NTCB/MaxDeviceSessions", sessionLimit);
      config.setValue(L"/NTCB/MaxPreHandshakeSessionsPerAddress", preHandshakePerAddress);
      ASSERT_TRUE(InitNtcbModule(&config));
      StartNtcbListener();
      ASSERT_TRUE(WaitUntil([] { return GetNtcbListenerPort() != 0; }));
      port = GetNtcbListenerPort();
   }

   void addItem(uint32_t id, const wchar_t *name, int origin)
   {
      EXPECT_TRUE(truck->addDCObject(new DCItem(id, name, origin, DCI_DATA_TYPE_STRING, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT,
                                                nullptr, truck),
                                     false, false));
   }

   // Text of the last value that item 701, the one fed by "NTCB.Speed", has received.
   std::wstring speed() { return static_cast<DCItem *>(truck->getDCObjectById(701, 0).get())->getLastValue().cstr(); }

   // Connections from that loopback address that send nothing, made one
   // after the other and kept in idle; the count of them the listener
   // closed at once, once it has taken every one.
   size_t connectIdle(const char *source, size_t count)
   {
      // Sessions already open from this address are subtracted below, so only the new connections
      // are counted.
      int before = SessionsFrom(source);
      std::vector<int> made;
      for (size_t i = 0; i < count; i++)
      {
         made.push_back(ConnectLoopbackFrom(source, port));
         EXPECT_GE(made.back(), 0) << source;
      }
      idle.insert(idle.end(), made.begin(), made.end());
      size_t closed = 0;
      // A connection the listener has taken ends up either listed or closed, so the wait is over
      // when both together reach the count. With a cap of 3 and 8 connections that is 3 listed and
      // 5 closed.
      EXPECT_TRUE(WaitUntil(
          [&]
          {
             // Counted afresh in each round, since a refusal may reach a socket some time after it
             // connected.
             closed = static_cast<size_t>(std::count_if(made.begin(), made.end(), IsClosedByPeer));
             return static_cast<size_t>(SessionsFrom(source) - before) + closed >= count;
          },
          10000))
          << "the listener did not take every connection";
      return closed;
   }

   std::shared_ptr<MobileDevice> truck;
   uint16_t port = 0;
   std::vector<int> idle;
};

// The registry's clock ticks in milliseconds: a connection that waits alone
// in its tick is older than those after it.
void NextMillisecond()
{
   // Waits for a strictly later reading: a session accepted at 500 and one accepted after this
   // returns cannot share the same time.
   int64_t now = GetMonotonicClockTime();
   EXPECT_TRUE(WaitUntil([now] { return GetMonotonicClockTime() > now; }));
}

// The fake terminal sends as 2 to 1, so the reply's header names 2 as receiver and 1 as sender.
// The bytes at the end are "*<S", which the header frames with length 3.
std::string HandshakeReply()
{
   const uint8_t reply[] = {'*', '<', 'S'};
   return Hex(BuildNtcbHeader(2, 1, reply, 3)) + "2a3c53";
}
} // namespace

// The first terminal sends a current record and two older archived ones. The second sends three
// records that all bear the same later time, to show how each kind is treated when its time equals
// the last report's.
TEST_F(NtcbTerminalTest, RecordsReachTheDeviceInOrderAndALateArchiveDoesNotMoveItBack)
{
   LogCapture log;
   std::wstring device = L"truck-7 [" + std::to_wstring(truck->getId()) + L"]";
   FakeTerminal first(port, std::string(R"({"connections": [[{"handshake": "867530900012345"}, )") + NEGOTIATE + ", {\"current\": " +
                                Record(T0, 18000000, 12.5) + "}, {\"archive\": [" + Record(T0 - 600, 6000000, 1) + ", " +
                                Record(T0 - 300, 6000000, 2) + "]}]]}");
   EXPECT_EQ(first.waitFor("0 handshake"), HandshakeReply()) << "the identifiers swapped, length 3";
   // The last two bytes are the versions: 0x1e is 30, the cap applied to the requested 45, and
   // 0x14 is the requested 20.
   EXPECT_EQ(first.waitFor("0 negotiated"), Hex(BuildNtcbHeader(2, 1, reinterpret_cast<const uint8_t *>("*<FLEX\xb0\x1e\x14"), 9)) +
                                                "2a3c464c4558b01e14")
       << "protocol 4.5 answered with 3.0, structure 2.0 kept";
   // Written out instead of computed, so this also pins the CRC itself: "~C" is 7e 43 and its
   // checksum b9.
   EXPECT_EQ(first.waitFor("0 ack"), "7e43b9");
   // The byte after "~A" is the number of archived records accepted, here 2.
   EXPECT_EQ(first.waitFor("0 ack"), Hex(FlexAcknowledgement("~A\x02")));
   first.finish();
   // An acknowledgement means that the records are queued, not that they are processed, so the log
   // has to be awaited.
   ASSERT_TRUE(WaitUntil([&] { return log.messagesStartingWith(L"D [ntcb] Processing").size() == 3; }));
   std::vector<std::wstring> processed = log.messagesStartingWith(L"D [ntcb] Processing");
   EXPECT_EQ(processed[0], L"D [ntcb] Processing current telemetry record from device " + device);
   EXPECT_EQ(processed[2], L"D [ntcb] Processing archived telemetry record from device " + device) << "in the order read";
   // A record updates the status before it feeds the items, and one device's records run in turn.
   // The third refusal therefore proves that all three status decisions have been made, and the
   // checks below can read the device.
   ASSERT_TRUE(WaitUntil([&] { return log.count(L"DCI NTCB.GSM.SignalLevel on device " + device + L" is of incompatible type") == 3; }));
   EXPECT_EQ(truck->getLastReportTime(), T0);
   EXPECT_FLOAT_EQ(truck->getSnapshot().speed, 12.5f) << "the older archived records did not take the device back";
   EXPECT_EQ(speed(), L"12.500000");
   EXPECT_EQ(truck->getSnapshot().commProtocol, L"NTCB/FLEX");
   // The mask 2268 bit by bit: fields 3, 7, 10, 11 and 13.
   EXPECT_TRUE(log.contains(L"Telemetry field map: 00100010 01101000"));

   // The extraordinary record is newer than T0 and moves the last report to T0 + 60. The current
   // record with speed 99 then finds an equal time and is ignored, while the archived one with
   // speed 7 is let through.
   FakeTerminal second(port, std::string(R"({"connections": [[{"handshake": "867530900012345"}, )") + NEGOTIATE +
                                 ", {\"extraordinary\": " + Record(T0 + 60, 18000000, 30) + R"(, "index": "01020304"}, {"current": )" +
                                 Record(T0 + 60, 18000000, 99) + "}, {\"archive\": [" + Record(T0 + 60, 6000000, 7) + "]}]]}");
   EXPECT_EQ(second.waitFor("0 ack"), Hex(FlexAcknowledgement("~T\x01\x02\x03\x04"))) << "the index echoed";
   EXPECT_EQ(second.waitFor("0 ack"), "7e43b9");
   EXPECT_EQ(second.waitFor("0 ack"), Hex(FlexAcknowledgement("~A\x01")));
   second.finish();
   ASSERT_TRUE(WaitUntil([&] { return log.messagesStartingWith(L"D [ntcb] Processing").size() == 6; }));
   EXPECT_EQ(log.count(L"Telemetry record from device " + device + L" ignored"), 1u) << "a current record at the last report's time";
   EXPECT_EQ(truck->getLastReportTime(), T0 + 60);
   // The value 7 shows both rules at once: 99 was never applied, and an archived record needs a
   // time no earlier than the last report, not a later one.
   EXPECT_FLOAT_EQ(truck->getSnapshot().speed, 7) << "an archived record at the last report's time is applied";
}

// All steps share one connection, so each valid step also proves that the session survived the
// broken ones before it.
TEST_F(NtcbTerminalTest, BrokenBytesAreSkippedAndMasksAreCutToWhatCame)
{
   LogCapture log;
   // After the corrupt header its data is scanned as loose bytes, and none of them is '@' or '~',
   // so the next packet is found. The raw bytes 00 ff 41 42 are skipped in the same way.
   FakeTerminal terminal(port, R"({"connections": [[
      {"packet": "2a3e533a383637353330393030303132333435", "corrupt": "header"},
      {"packet": "2a3e533a383637353330393030303132333435", "corrupt": "data"},
      {"packet": ""},
      {"raw": "00ff4142"},
      {"handshake": "867530900012345"},
      {"negotiate": {"protocol": 20, "structure": 45, "count": 20, "mask": "ffff"}},
      {"negotiate": {"protocol": 20, "structure": 20, "count": 8, "mask": "ff", "code": 177}}]]})");
   EXPECT_EQ(terminal.waitFor("0 handshake"), HandshakeReply()) << "the valid packet after the broken ones";
   EXPECT_NE(terminal.waitFor("0 negotiated"), "closed");
   terminal.finish();
   // The wrong code, 177 instead of 176, is the last step. Once its message is logged, those of
   // the earlier steps are there too, because one read thread writes them in order.
   ASSERT_TRUE(WaitUntil([&] { return log.contains(L"Invalid FLEX protocol code received from device"); }));
   EXPECT_TRUE(log.contains(L"Invalid NTCB header (invalid header checksum)"));
   EXPECT_TRUE(log.contains(L"Invalid NTCB packet (invalid data checksum)"));
   EXPECT_TRUE(log.contains(L"Received NTCB packet 2 -> 1, 0 data bytes"));
   // A count of 20 needs three mask bytes but two came, so 2 * 8 = 16 fields remain.
   EXPECT_TRUE(log.contains(L"Truncated FLEX field mask in handshake (field count limited to 16)"));
   EXPECT_TRUE(log.contains(L"Telemetry field map: 11111111 11111111"));
   // The 20 is below the cap and stays 2.0; the 45 is cut to 30.
   EXPECT_TRUE(log.contains(L"Server offer for FLEX version: protocol = 2.0, structure = 3.0"));
}

// Three connections: an identifier no device has, a FLEX message before any handshake, and an
// identifier of 39 characters.
TEST_F(NtcbTerminalTest, UnknownDevicesAndFlexWithoutHandshakeEndTheSession)
{
   LogCapture log;
   FakeTerminal terminal(port, R"({"connections": [
      [{"handshake": "000000000000000"}, {"wait_close": 10}],
      [{"raw": "7e43"}, {"wait_close": 10}],
      [{"handshake": "867530900012345012345678901234567890123"}]]})");
   // Reads the output to its end, so the searches below look at the complete set of lines and do
   // not depend on the order in which the connections finished.
   terminal.finish();
   std::vector<std::string> lines = terminal.lines();
   EXPECT_NE(std::find(lines.begin(), lines.end(), "0 handshake closed"), lines.end());
   EXPECT_NE(std::find(lines.begin(), lines.end(), "1 wait closed"), lines.end());
   EXPECT_TRUE(log.contains(L"Cannot find mobile device object with ID 000000000000000"));
   EXPECT_TRUE(log.contains(L"FLEX message from unregistered device"));
   // The first 31 of the 39 characters sent; the rest is cut off before the lookup.
   EXPECT_TRUE(log.contains(L"Handshake from device 8675309000123450123456789012345")) << "31 characters looked up";
   EXPECT_TRUE(WaitUntil([] { return SessionCount() == 0; }));
}

TEST_F(NtcbTerminalTest, ATerminalStalledBeforeTheTrailingByteIsReleased)
{
   // Set before the terminal connects, so it governs each read of the session. Once the handshake
   // is done, this limit alone can end the wait for the missing byte, as the handshake deadline no
   // longer applies.
   SetNtcbReadTimeoutMs(300);
   FakeTerminal terminal(port, std::string(R"({"connections": [[{"handshake": "867530900012345"}, )") + NEGOTIATE +
                                   ", {\"stall\": " + Record(T0, 1, 1) + "}]]}");
   EXPECT_EQ(terminal.waitFor("0 after-stall"), "closed");
   EXPECT_TRUE(WaitUntil([] { return SessionCount() == 0; }));
}

TEST_F(NtcbTerminalTest, TheSessionLimitRefusesAndTheLastIdentifierReturnedIsReusedFirst)
{
   // SetUp has started the module with room for 256 sessions; it has to stop before it can start
   // with room for two.
   ShutdownNtcbModule();
   start(2);
   TempFolder releases("ntcb-release");
   // A held connection stays open until its file appears, which lets the test end each session at
   // a moment of its choosing.
   std::string releaseA = releases.path() + "/a", releaseB = releases.path() + "/b", releaseD = releases.path() + "/d";
   FakeTerminal holders(port, R"({"connections": [[{"handshake": "867530900012345"}, {"hold": ")" + releaseA + R"("}],
                                                  [{"handshake": "867530900012346"}, {"hold": ")" + releaseB + R"("}]]})");
   ASSERT_TRUE(holders.waitForLines(" holding", 2));
   ASSERT_TRUE(WaitUntil([] { return SessionCount() == 2; }));
   // Noted while the session is still open, for the comparison with the newcomer's identifier at
   // the end.
   int idOfA = SessionOf(L"truck-7");
   ASSERT_GE(idOfA, 0);

   LogCapture log;
   // Both open sessions have a device, so neither can be closed for the newcomer and the
   // connection itself is refused.
   FakeTerminal third(port, R"({"connections": [[{"wait_close": 10}]]})");
   EXPECT_EQ(third.waitFor("0 wait"), "closed");
   EXPECT_TRUE(log.contains(L"Too many device sessions open - unable to accept new device connection"));

   std::ofstream(releaseA).close();
   // The session must be gone before the next terminal connects; otherwise both places would still
   // be taken and the newcomer refused.
   ASSERT_TRUE(WaitUntil([] { return SessionCount() == 1; }));
   FakeTerminal fourth(port, R"({"connections": [[{"handshake": "867530900012347"}, {"hold": ")" + releaseD + R"("}]]})");
   EXPECT_EQ(fourth.waitFor("0 handshake"), HandshakeReply());
   ASSERT_TRUE(WaitUntil([] { return SessionCount() == 2; }));
   EXPECT_EQ(SessionOf(L"truck-9"), idOfA);
   // The terminals' destructors wait for their scripts to end, so the holds have to be lifted
   // before the test returns.
   std::ofstream(releaseB).close();
   std::ofstream(releaseD).close();
}

// A terminal that made its handshake no longer counts against its
// address's cap; another address has a cap of its own.
TEST_F(NtcbTerminalTest, ConnectionsWithoutHandshakeFromOneAddressStopAtItsCap)
{
   ShutdownNtcbModule();
   // Room for 256 sessions leaves the cap of 3 as the one limit this test can meet.
   start(256, 3);
   TempFolder releases("ntcb-release");
   std::string release = releases.path() + "/go";
   FakeTerminal terminal(port, R"({"connections": [[{"handshake": "867530900012345"}, {"hold": ")" + release + R"("}]]})");
   // The handshake must be complete before the idle connections start, or this session would take
   // one of its address's three places.
   ASSERT_EQ(terminal.waitFor("0 handshake"), HandshakeReply());

   LogCapture log;
   // Of the eight, three fill the cap and five are closed. The bound terminal shares the address
   // but takes none of the three places.
   EXPECT_EQ(connectIdle("127.0.0.1", 8), 5u) << "every connection beyond the cap is closed at once";
   EXPECT_TRUE(log.contains(L"Too many device sessions without handshake from 127.0.0.1 - unable to accept new device connection"));
   EXPECT_EQ(connectIdle("127.0.0.2", 3), 0u);
   // The terminal, three connections from the first address and three from the second.
   EXPECT_EQ(SessionCount(), 7);
   EXPECT_GE(SessionOf(L"truck-7"), 0);
   std::ofstream(release).close();
}

// A connection that sends nothing and one that stops within a packet's
// header are both closed at the deadline counted from their accept, while
// a terminal that made its handshake stays past it. The deadline leaves a
// busy machine room for the terminal's handshake.
TEST_F(NtcbTerminalTest, ConnectionsWithoutHandshakeAreClosedAtTheHandshakeDeadline)
{
   // Far below the 20 second read timeout, so a close after about two seconds comes from the
   // deadline.
   SetNtcbHandshakeTimeoutMs(2000);
   TempFolder releases("ntcb-release");
   std::string release = releases.path() + "/go";
   // The third connection sends "@NTC", four of a header's sixteen bytes, so its session is
   // waiting inside the packet when the deadline arrives. The first has made its handshake and is
   // held open.
   FakeTerminal terminal(port, R"({"connections": [[{"handshake": "867530900012345"}, {"hold": ")" + release + R"("}],
                                                   [{"wait_close": 30}], [{"raw": "404e5443"}, {"wait_close": 30}]]})");
   ASSERT_TRUE(terminal.waitForLines("0 holding", 1));
   EXPECT_TRUE(terminal.waitForLines("1 wait closed", 1));
   EXPECT_TRUE(terminal.waitForLines("2 wait closed", 1)) << "a header begun does not hold the session";

   // Accepted after the terminal, so closed after the terminal's deadline.
   int later = ConnectLoopbackFrom("127.0.0.1", port);
   ASSERT_GE(later, 0);
   idle.push_back(later);
   EXPECT_TRUE(WaitUntil([later] { return IsClosedByPeer(later); }, 20000));
   EXPECT_GE(SessionOf(L"truck-7"), 0) << "the bound terminal outlived the deadline";
   std::ofstream(release).close();
}

// The listener full of connections that send nothing, from as many
// addresses: once they are past their grace, a terminal's connection takes
// the place of the one that came first and its handshake is answered; the
// connection that lost its place comes back and takes the next one, never
// the terminal's. Only displacement closes them here, not the handshake
// deadline.
TEST_F(NtcbTerminalTest, ATerminalGetsInWhileConnectionsWithoutHandshakeFillTheListener)
{
   // Moves the handshake deadline out of the way of the waits below.
   SetNtcbHandshakeTimeoutMs(600000);
   ShutdownNtcbModule();
   start(4);
   // One connection from each of four addresses fills the listener. No address holds more than
   // another, so the time of the accept decides which one gives way, and the pause after each
   // connection keeps those times distinct.
   for (const char *source : {"127.0.0.20", "127.0.0.21", "127.0.0.22", "127.0.0.23"})
   {
      ASSERT_EQ(connectIdle(source, 1), 0u) << source;
      NextMillisecond();
   }

   TempFolder releases("ntcb-release");
   std::string release = releases.path() + "/go";
   std::unique_ptr<FakeTerminal> terminal;
   // A terminal that comes too early is turned away, so each round starts a new one until a
   // handshake is answered. Assigning the new terminal destroys the previous one, which waits for
   // its script to end.
   ASSERT_TRUE(WaitUntil(
       [&]
       {
          terminal = std::make_unique<FakeTerminal>(port, R"({"connections": [[{"handshake": "867530900012345"}, {"hold": ")" + release +
                                                              R"("}]]})");
          return terminal->waitFor("0 handshake") == HandshakeReply();
       },
       30000))
       << "the terminal was turned away";
   EXPECT_TRUE(WaitUntil([this] { return IsClosedByPeer(idle[0]); })) << "the connection that came first gave up its place";
   for (size_t i = 1; i < idle.size(); i++)
      EXPECT_FALSE(IsClosedByPeer(idle[i])) << i;

   // Each attempt adds its socket at the end of idle, so idle[0] and idle[1] still name the first
   // two connections made above.
   EXPECT_TRUE(WaitUntil([this] { return connectIdle("127.0.0.20", 1) == 0; }, 20000))
       << "the connection that came back took the next place";
   EXPECT_TRUE(WaitUntil([this] { return IsClosedByPeer(idle[1]); }));
   EXPECT_GE(SessionOf(L"truck-7"), 0);
   // Each admission replaced one session, so the total is still the limit: the terminal and three
   // connections without a handshake.
   EXPECT_EQ(SessionCount(), 4);
   std::ofstream(release).close();
}

TEST_F(NtcbTerminalTest, TheConsoleListsSessionsUnderItsWords)
{
   TempFolder releases("ntcb-release");
   std::string release = releases.path() + "/go";
   // The first connection never makes a handshake and the second does, so the listing has a row
   // without a device and one with. One file releases both.
   FakeTerminal terminal(port, R"({"connections": [[{"hold": ")" + release + R"("}], [{"handshake": "867530900012345"}, {"hold": ")" +
                                   release + R"("}]]})");
   ASSERT_TRUE(terminal.waitForLines(" holding", 2));
   ASSERT_TRUE(WaitUntil([] { return SessionCount() == 2; }));
   std::wstring listing = Listing();
   EXPECT_EQ(listing.substr(0, 30), L" ID  | Address         | Devic");
   EXPECT_TRUE(std::regex_search(listing, std::wregex(L"\n +[0-9]+ \\| 127\\.0\\.0\\.1 +\\| truck-7\n")));
   // An empty device name leaves nothing between the last column's separator and the line end.
   EXPECT_TRUE(std::regex_search(listing, std::wregex(L"\n +[0-9]+ \\| 127\\.0\\.0\\.1 +\\| \n"))) << "no handshake yet: no device";

   // Upper case and a shortened second word are accepted, but the first word must be complete. A
   // line that begins with "ntcb" counts as handled even when the rest is wrong; any other line is
   // left to other commands.
   struct Case
   {
      const wchar_t *line;
      bool handled;
      const wchar_t *start; // of the output
   } cases[] = {
       {L"ntcb sessions", true, L" ID  |"},
       {L"NTCB SE", true, L" ID  |"},
       {L"NTCB FOO", true, L"Invalid NTCB module command\n"},
       {L"ntcb", true, L"Invalid NTCB module command\n"},
       {L"NTC SESSIONS", false, L""},
       {L"show sessions", false, L""},
   };
   for (const Case &c : cases)
   {
      CapturingConsole console;
      EXPECT_EQ(ProcessNtcbConsoleCommand(c.line, &console), c.handled) << testing::PrintToString(std::wstring(c.line));
      // Compares only the beginning of the output. For the lines that are not handled that is
      // empty text, which matches anything, so the check below demands that nothing was printed.
      EXPECT_EQ(console.output.substr(0, wcslen(c.start)), c.start) << testing::PrintToString(std::wstring(c.line));
      if (!c.handled)
         EXPECT_TRUE(console.output.empty());
   }
   std::ofstream(release).close();
}

// The terminals of one address all connect before the first handshake
// arrives, so their address has no cap here.
TEST_F(NtcbTerminalTest, ManyTerminalsAtOnceAndShutdownWithSessionsOpen)
{
   ShutdownNtcbModule();
   start(256, 0);
   TempFolder releases("ntcb-release");
   // This file is never created, so the terminals keep their connections open until the shutdown
   // closes them.
   std::string never = releases.path() + "/never";
   std::string connections;
   const int count = 24;
   // All 24 use the same identifier, so this also shows that one device can be bound to many
   // sessions at once.
   for (int i = 0; i < count; i++)
      connections += std::string(i > 0 ? ", " : "") + R"([{"handshake": "867530900012345"}, )" + NEGOTIATE + ", {\"current\": " +
                     Record(T0 + i, 1, i) + R"(}, {"hold": ")" + never + "\"}]";
   FakeTerminal terminals(port, "{\"connections\": [" + connections + "]}");
   ASSERT_TRUE(terminals.waitForLines(" holding", count));
   // Each terminal gets its acknowledgement, even if its record is later ignored as older than the
   // last report, because the reply follows the queueing and not the processing.
   EXPECT_EQ(std::count_if(terminals.lines().begin(), terminals.lines().end(),
                           [](const std::string &l) { return l.find(" ack 7e43b9") != std::string::npos; }),
             count);
   ASSERT_TRUE(WaitUntil([] { return SessionCount() == count; }));

   // TearDown calls this again, so a second shutdown has to be harmless.
   ShutdownNtcbModule();
   // Checked at once and without a wait: the shutdown itself must have waited for the read
   // threads, each of which unregisters its session as its last step.
   EXPECT_EQ(SessionCount(), 0) << "every read thread unregistered before the shutdown returned";
   EXPECT_TRUE(terminals.waitForLines(" closed", count)) << "each terminal saw its connection closed";
}
