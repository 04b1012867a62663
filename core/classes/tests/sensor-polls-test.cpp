// A sensor's polls against a pymodbus device of its own (started with
// scripts/modbus-test-server.sh, so that stopping it disturbs no other
// test) behind a gateway node on 127.0.0.1: the configuration poll learns
// Modbus and the identification, the status poll follows reachability with
// one event each way, and the registers read through the gateway are those
// mbpoll reads.
#include "free-port.h"
#include "lookup-tree.h"
#include "netobj-test-observers.h"

#include <ovcore-classes-sensor.h>
#include <ovcore-events.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-poller-info.h>

#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <jansson.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The device's data is listed in scripts/modbus-test-server.py.
class OwnModbusDevice
{
 public:
   // mkdtemp writes the folder's final name over the X characters, so the template is a writable
   // array and not a pointer to a literal. Each device gets a folder of its own, which keeps
   // several of them apart.
   OwnModbusDevice()
   {
      char folder[] = "/tmp/sensor-modbus-XXXXXX";
      m_state = mkdtemp(folder);
   }
   // The stop script is told which device to stop by its folder, so the folder is removed only
   // afterwards.
   ~OwnModbusDevice()
   {
      stop();
      std::system(("rm -rf " + m_state).c_str());
   }

   // Runs the script and then takes the port from the file it leaves in the folder: a line
   // "ORVANE_TEST_MODBUS_PORT=15020" gives 15020. False means that the script failed or that no
   // port is known. It may be called again after stop(), and callers then have to ask port() anew.
   bool start()
   {
      if (std::system((script() + " start " + m_state).c_str()) != 0)
         return false;
      std::ifstream env(m_state + "/modbus.env");
      std::string line;
      const std::string key = "ORVANE_TEST_MODBUS_PORT=";
      while (std::getline(env, line))
         if (line.compare(0, key.size(), key) == 0)
            m_port = static_cast<uint16_t>(std::stoi(line.substr(key.size())));
      return m_port != 0;
   }
   // The outcome is ignored, so a test may stop the device itself and the destructor may still do
   // it again.
   void stop() { std::system((script() + " stop " + m_state + " >/dev/null 2>&1").c_str()); }
   uint16_t port() const { return m_port; }

 private:
   static std::string script() { return std::string("bash ") + TEST_SCRIPTS_DIR + "/modbus-test-server.sh"; }

   std::string m_state;
   uint16_t m_port = 0;
};

// Stands in for a client that asked for a poll: it keeps each text sent to it, in order and
// whatever the request's number.
class PollSession : public ClientSession
{
 public:
   uint32_t getUserId() const override { return 0; }
   void sendPollerMsg(uint32_t, const wchar_t *text) override { messages.push_back(text); }

   // Matches a whole message, with its leading blanks and the closing \r\n; a part of a message
   // does not count.
   bool saw(const std::wstring &text) const
   {
      for (const std::wstring &message : messages)
         if (message == text)
            return true;
      return false;
   }

   std::vector<std::wstring> messages;
};

class SensorPolls : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      ASSERT_TRUE(device.start()) << "the pymodbus device did not start (is python3-pymodbus installed?)";
      gateway = Insert(std::make_shared<Node>(L"gateway", Address(L"127.0.0.1"), 0));
      // Both are needed to read through the gateway: the capability lets a sensor try Modbus at
      // all, and the port sends it to this test's device.
      gateway->setCapabilities(NC_IS_MODBUS_TCP);
      gateway->setModbusTcpPort(device.port());
   }
   void TearDown() override { ResetObjectStore(); }

   // The extra member is JSON text that starts with its own comma. For gateway 5,
   // ",\"modbusUnitId\":1" gives {"gatewayNode":5,"modbusUnitId":1}; the empty default leaves the
   // unit at 255.
   std::shared_ptr<Sensor> newSensor(const char *unitMember = "")
   {
      std::string text = "{\"gatewayNode\":" + std::to_string(gateway->getId()) + unitMember + "}";
      json_t *request = json_loads(text.c_str(), 0, nullptr);
      auto sensor = Insert(std::make_shared<Sensor>(L"meter", request));
      json_decref(request);
      return sensor;
   }
   // The poll is marked pending first, as it would be when queued, so a later check that nothing
   // is pending shows that the poll itself cleared the mark. The poller stays with the caller and
   // is deleted here.
   void configurationPoll(const std::shared_ptr<Sensor> &sensor)
   {
      sensor->markConfigurationPollPending();
      PollerInfo *poller = RegisterPoller(PollType::CONFIGURATION, sensor);
      sensor->configurationPoll(poller, &session, 1);
      delete poller;
   }
   // The poller is handed over with the call and not touched again, unlike the one in
   // configurationPoll.
   void statusPoll(const std::shared_ptr<Sensor> &sensor)
   {
      sensor->doForcedStatusPoll(RegisterPoller(PollType::STATUS, sensor), &session, 2);
   }
   // Counts over the whole test, since the recorder is not emptied between polls. An expected 1
   // late in a test therefore also rules out a repeat in the later polls.
   int eventCount(uint32_t code)
   {
      int count = 0;
      for (const PostedEvent &event : events.events())
         count += (event.code == code) ? 1 : 0;
      return count;
   }

   OwnModbusDevice device;
   std::shared_ptr<Node> gateway;
   PollSession session;
   EventRecorder events;
};

// The value mbpoll reads at a Modbus address (from 0) of a table:
// 4 holding registers, 3 input registers, 0 coils.
std::wstring Mbpoll(uint16_t port, int unit, int table, int address)
{
   std::string command = "mbpoll -m tcp -0 -1 -q -a " + std::to_string(unit) + " -t " + std::to_string(table) + " -r " +
                         std::to_string(address) + " -c 1 -p " + std::to_string(port) + " 127.0.0.1 2>&1";
   FILE *output = popen(command.c_str(), "r");
   std::string value;
   char line[256];
   while ((output != nullptr) && fgets(line, sizeof(line), output))
   {
      std::string text = line;
      // Only lines with a "]:" carry a value; headings are passed over. stol skips the blanks and
      // stops at the first character that is no digit, so "[0]: 17" gives "17". If mbpoll prints
      // no value the result is empty, and the comparison with the sensor's value fails.
      std::string::size_type colon = text.find("]:");
      if (colon != std::string::npos)
         value = std::to_string(std::stol(text.substr(colon + 2)));
   }
   if (output != nullptr)
      pclose(output);
   // The text holds only digits and perhaps a minus sign, so widening it character by character
   // loses nothing.
   return std::wstring(value.begin(), value.end());
}
} // namespace

TEST_F(SensorPolls, TheConfigurationPollLearnsModbusAndTheIdentification)
{
   auto sensor = newSensor(); // unit 255, the default
   configurationPoll(sensor);
   EXPECT_EQ(sensor->getCapabilities(), SC_MODBUS_TCP);
   EXPECT_EQ(sensor->getVendor(), String(L"Orvane Test Devices"));
   EXPECT_EQ(sensor->getModel(), String(L"Test PLC"));
   EXPECT_TRUE(session.saw(L"   Device is Modbus capable\r\n"));
   EXPECT_TRUE(session.saw(L"      Product code: OTD-PLC-1\r\n"));
   EXPECT_TRUE(session.saw(L"      Revision: 1.4.2\r\n"));
   EXPECT_TRUE(session.saw(L"Sensor configuration was changed after poll\r\n"));
   // Index 1 is the configuration poll's state; the status poll's is index 0, as the reachability
   // test uses it.
   EXPECT_FALSE(sensor->getPollState(1).isPending());
   EXPECT_NE(sensor->getPollState(1).getLastCompleted(), 0);

   // The same identification again changes nothing.
   session.messages.clear();
   configurationPoll(sensor);
   EXPECT_TRUE(session.saw(L"Sensor configuration was not changed after poll\r\n"));
}

TEST_F(SensorPolls, ReachabilityIsLostAndRegainedWithOneEventEach)
{
   auto sensor = newSensor(",\"modbusUnitId\":1");
   configurationPoll(sensor);
   // Without the capability a status poll does not look at Modbus at all, and the checks below
   // would say nothing about reachability.
   ASSERT_EQ(sensor->getCapabilities(), SC_MODBUS_TCP);
   statusPoll(sensor);
   EXPECT_EQ(sensor->getState() & SSF_MODBUS_UNREACHABLE, 0u);

   // The stopped device's port is free for a device of a test running beside
   // this one; the gateway is sent to a port no one can listen on instead.
   device.stop();
   // The object lives to the end of the test, so the port goes on refusing connections through
   // both polls below.
   RefusingLoopbackPort stopped;
   gateway->setModbusTcpPort(stopped.port());
   session.messages.clear();
   // Two polls with the same finding, but one event expected: the event belongs to the change of
   // state, not to each failed check.
   statusPoll(sensor);
   statusPoll(sensor);
   EXPECT_NE(sensor->getState() & SSF_MODBUS_UNREACHABLE, 0u);
   EXPECT_EQ(eventCount(SYS_MODBUS_UNREACHABLE), 1);
   // The literal is split because a hex escape takes in every hex digit that follows: in "\x7Fe"
   // the e would become part of the number. The "i" of the restored message below is no hex digit,
   // so that one needs no split.
   EXPECT_TRUE(session.saw(L"\x7F" L"eCannot connect to device via Modbus (Communication failure)\r\n"));
   EXPECT_TRUE(session.saw(std::wstring(L"Sensor status after poll is ") + GetStatusAsText(sensor->getStatus(), true) + L"\r\n"));
   EXPECT_FALSE(sensor->getPollState(0).isPending());

   ASSERT_TRUE(device.start());
   // A restarted device may listen on another port, so the gateway is told the new one before the
   // next poll.
   gateway->setModbusTcpPort(device.port());
   statusPoll(sensor);
   statusPoll(sensor);
   EXPECT_EQ(sensor->getState() & SSF_MODBUS_UNREACHABLE, 0u);
   EXPECT_EQ(eventCount(SYS_MODBUS_OK), 1);
   EXPECT_EQ(eventCount(SYS_MODBUS_UNREACHABLE), 1);
   EXPECT_TRUE(session.saw(L"\x7FiModbus connectivity restored\r\n"));
}

TEST_F(SensorPolls, WithoutModbusTheStatusPollLeavesModbusAlone)
{
   auto sensor = newSensor();
   // No configuration poll has run, so the sensor has no Modbus capability yet. With the device
   // stopped, a check made all the same would fail and show in the state, the messages or the
   // events.
   device.stop();
   statusPoll(sensor);
   EXPECT_EQ(sensor->getState(), 0u);
   EXPECT_FALSE(session.saw(L"Checking Modbus connectivity\r\n"));
   EXPECT_EQ(eventCount(SYS_MODBUS_UNREACHABLE), 0);

   // A gateway that speaks no Modbus makes no Modbus sensor.
   gateway->setCapabilities(0);
   configurationPoll(sensor);
   EXPECT_TRUE(session.saw(L"   Modbus polling is not possible\r\n"));
   EXPECT_EQ(sensor->getCapabilities(), 0u);

   // Nor does a device that does not answer, and a failed check keeps a
   // capability already learnt.
   gateway->setCapabilities(NC_IS_MODBUS_TCP);
   // The device is still stopped from above, so the gateway now allows Modbus but the request gets
   // no answer.
   configurationPoll(sensor);
   EXPECT_TRUE(session.saw(L"   Device does not respond to Modbus TCP request (Communication failure)\r\n"));
   EXPECT_EQ(sensor->getCapabilities(), 0u);
}

TEST_F(SensorPolls, RegistersReadThroughTheGatewayAreThoseMbpollReads)
{
   struct Case
   {
      const wchar_t *metric;
      int table;
      int address;
   };
   const Case cases[] = {
       {L"hold:0", 4, 0}, {L"hold:1|uint16", 4, 1}, {L"input:0", 3, 0}, {L"coil:0", 0, 0}, {L"coil:1", 0, 1},
   };
   // Unit 255 is also what a sensor uses when it is given none, so the default is covered next to
   // an explicit unit 1.
   for (int unit : {1, 255})
   {
      auto sensor = newSensor((",\"modbusUnitId\":" + std::to_string(unit)).c_str());
      for (const Case &c : cases)
      {
         wchar_t value[256] = L"";
         ASSERT_EQ(sensor->getMetricFromModbus(c.metric, value, 256), DCE_SUCCESS) << c.metric;
         // Both sides are compared as decimal text; the metric "hold:1|uint16" names its type
         // after the bar, and the others go without one.
         EXPECT_EQ(std::wstring(value), Mbpoll(device.port(), unit, c.table, c.address)) << c.metric << " on unit " << unit;
      }
   }
   device.stop();
   wchar_t value[256];
   // With the device gone the read has to report a communication error, which is different from a
   // metric that is unknown or not supported.
   EXPECT_EQ(newSensor()->getMetricFromModbus(L"hold:0", value, 256), DCE_COMM_ERROR);
}
