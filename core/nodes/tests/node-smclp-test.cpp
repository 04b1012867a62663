// SM-CLP reads of a node through its SSH proxy, the test agent, whose
// "SSH.Command" answers the commands a test names with a management
// processor's output, also as instance lists; the metrics of a device
// driver.
#include "node-read-fixture.h"
#include "test-agent.h"

#include <ovcore-datacoll-item.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovsrvndd.h>
#include <ovstrlist.h>
#include <ovstrmap.h>
#include <ovtext.h>

#include <algorithm>
#include <string>

namespace
{
const char *const SENSOR_OUTPUT = "/system1/sensor1\n  Targets\n  Properties\n    CurrentReading=42 C\n    ElementName=CPU\n  Verbs\n    show\n";
const char *const SYSTEM_OUTPUT = "/system1\n  Targets\n    sensor1\n    sensor2\n  Properties\n    Name=server\n  Verbs\n    show\n";

// The device has no agent of its own here; its SSH commands go to the proxy node's agent, which
// looks up the canned output by the full command text.
class SmclpTest : public NodeReadTest
{
 protected:
   void SetUp() override
   {
      NodeReadTest::SetUp();
      // The key is the prefix followed by the exact command, so a command that differs in one
      // blank or slash finds no output.
      agent.config().options["ssh-output:show system1/sensor1 CurrentReading"] = SENSOR_OUTPUT;
      agent.config().options["ssh-output:show system1/sensor1"] = SENSOR_OUTPUT;
      agent.config().options["ssh-output:show system1"] = SYSTEM_OUTPUT;
      ASSERT_TRUE(agent.start());
      auto proxy = agentNode(L"ssh-proxy", agent.port());
      device = Insert(std::make_shared<ReadNode>(L"bmc", InetAddress::LOOPBACK, 0));
      device->setCapabilities(NC_IS_SMCLP);
      device->setProxy(ProxyKind::SSH, proxy->getId());
      device->setSshCredentials(L"admin", L"");
      // Commands without canned output go to a port no one listens on.
      device->setSshPort(9);
   }

   TestAgent agent;
   std::shared_ptr<ReadNode> device;
};

// Copies the list into a vector, so that a whole result can be compared in one check.
std::vector<std::wstring> Lines(const StringList &list)
{
   std::vector<std::wstring> lines;
   for (int i = 0; i < list.size(); i++)
      lines.push_back(list.get(i));
   return lines;
}

// A driver that knows a single metric, "Temperature". Other names get DCE_NOT_SUPPORTED and leave
// the buffer untouched.
class MetricDriver : public NetworkDeviceDriver
{
 public:
   const wchar_t *getName() const override { return L"METRIC-TEST"; }
   bool hasMetrics() override { return true; }
   uint32_t getMetric(DeviceContext *, NObject *, DriverData *, const wchar_t *name, wchar_t *buffer, size_t size) override
   {
      if (wcscmp(name, L"Temperature") != 0)
         return DCE_NOT_SUPPORTED;
      // Copies at most size characters, terminator included, so a short buffer is not overrun.
      wcslcpy(buffer, L"37", size);
      return DCE_SUCCESS;
   }
};
} // namespace

// The metric name is split at its last slash: system1/sensor1/CurrentReading asks for
// CurrentReading of system1/sensor1. From the line "CurrentReading=42 C" the value is all that
// follows the equals sign, blank included.
TEST_F(SmclpTest, AMetricIsThePropertysTextToTheEndOfItsLine)
{
   wchar_t value[256] = L"";
   ASSERT_EQ(device->getMetricFromSmclp(L"system1/sensor1/CurrentReading", value, 256), DCE_SUCCESS);
   EXPECT_STREQ(value, L"42 C");
   std::shared_ptr<OVCPMessage> action = agent.lastReceived(CMD_ACTION);
   ASSERT_NE(action, nullptr);
   wchar_t command[256];
   // Read back from the message the agent received, which shows that the target keeps its slash
   // and the property follows after a blank.
   EXPECT_STREQ(action->getFieldAsString(VID_LIST_BASE + 4, command, 256), L"show system1/sensor1 CurrentReading");

   struct Case
   {
      const wchar_t *name;
      DataCollectionError rc;
   };
   const Case cases[] = {
      {L"system1/sensor1 CurrentReading", DCE_NOT_SUPPORTED}, // a blank: nothing is asked
      {L"CurrentReading", DCE_NOT_SUPPORTED},                 // no target
      {L"system1/sensor1/Missing", DCE_COLLECTION_ERROR},     // the device has no such command
      {L"system1/sensor1", DCE_COLLECTION_ERROR},             // "show system1 sensor1" is not answered
   };
   for (const Case &c : cases)
      EXPECT_EQ(device->getMetricFromSmclp(c.name, value, 256), c.rc) << c.name;

   // The capability is still set here, so an unreachable SSH gives a communication error. Below
   // the capability is cleared while the state bit stays, and the answer changes to not supported:
   // the capability is checked first.
   device->setStateBits(NSF_SSH_UNREACHABLE);
   EXPECT_EQ(device->getMetricFromSmclp(L"system1/sensor1/CurrentReading", value, 256), DCE_COMM_ERROR);
   device->setCapabilities(0);
   EXPECT_EQ(device->getMetricFromSmclp(L"system1/sensor1/CurrentReading", value, 256), DCE_NOT_SUPPORTED);
}

// Target names are the lines between "Targets" and "Properties"; property names are the lines
// between "Properties" and "Verbs", cut at the equals sign.
TEST_F(SmclpTest, TargetsAndPropertyNamesComeFromTheirSections)
{
   StringList *list = nullptr;
   ASSERT_EQ(device->getTargetListFromSmclp(L"system1", &list), DCE_SUCCESS);
   EXPECT_EQ(Lines(*list), (std::vector<std::wstring>{L"sensor1", L"sensor2"}));
   // The caller owns a returned list and has to delete it before the pointer is used for the next
   // call.
   delete list;
   ASSERT_EQ(device->getPropertyListFromSmclp(L"system1/sensor1", &list), DCE_SUCCESS);
   EXPECT_EQ(Lines(*list), (std::vector<std::wstring>{L"CurrentReading", L"ElementName"}));
   delete list;
   EXPECT_EQ(device->getTargetListFromSmclp(L"system9", &list), DCE_COLLECTION_ERROR);
   // The pointer still held the address of the deleted list before the failing call, so the method
   // itself has to set it to null.
   EXPECT_EQ(list, nullptr);
}

// Builds an item prototype for each row and asks the device for its instances. A target without an
// answer has to give a null map, not an empty one.
TEST_F(SmclpTest, InstanceDiscoveryListsTheTargetsOrPropertiesOfATarget)
{
   struct Case
   {
      int method;
      const wchar_t *target;
      std::vector<std::wstring> instances; // empty: no list
   };
   const Case cases[] = {
       {IDM_SMCLP_TARGETS, L"system1", {L"sensor1", L"sensor2"}},
       {IDM_SMCLP_PROPERTIES, L"system1/sensor1", {L"CurrentReading", L"ElementName"}},
       {IDM_SMCLP_TARGETS, L"system9", {}},
   };
   for (const Case &c : cases)
   {
      auto prototype = std::make_shared<DCItem>(1, L"{instance}", DCI_ORIGIN_SMCLP, DCI_DATA_TYPE_STRING, DCI_SCHEDULE_DEFAULT, nullptr,
                                                DCI_RETENTION_DEFAULT, nullptr, device);
      prototype->setInstanceDiscoveryMethod(c.method);
      prototype->setInstanceDiscoveryData(c.target);
      // The map belongs to the caller; the unique pointer frees it on each way out of the loop
      // body, also when an ASSERT returns.
      std::unique_ptr<StringMap> instances(device->getInstanceList(prototype.get()));
      // Null is right exactly where the row expects no instances. A mismatch ends the test here,
      // before the map is used.
      ASSERT_EQ(instances != nullptr, !c.instances.empty()) << c.target;
      if (instances == nullptr)
         continue;
      std::vector<std::wstring> keys = Lines(instances->keys());
      // The test does not rely on the order of the map's keys; the expected names are written in
      // sorted order.
      std::sort(keys.begin(), keys.end());
      EXPECT_EQ(keys, c.instances) << c.target;
      // Each instance maps to its own name, as the device gives no separate display text.
      for (const std::wstring &key : keys)
         EXPECT_STREQ(instances->get(key.c_str()), key.c_str()) << c.target;
   }
}

// The same metric is not supported while the node has no driver, and gives 37 once one is set. A
// name the driver does not know passes its error through.
TEST_F(NodeReadTest, ADriverMetricIsAskedOfTheNodesDriver)
{
   auto device = Insert(std::make_shared<ReadNode>(L"switch", InetAddress::LOOPBACK, 0));
   wchar_t value[256] = L"";
   EXPECT_EQ(device->getMetricFromDeviceDriver(L"Temperature", value, 256), DCE_NOT_SUPPORTED);
   MetricDriver driver;
   device->setDriver(&driver);
   EXPECT_EQ(device->getMetricFromDeviceDriver(L"Temperature", value, 256), DCE_SUCCESS);
   EXPECT_STREQ(value, L"37");
   EXPECT_EQ(device->getMetricFromDeviceDriver(L"Humidity", value, 256), DCE_NOT_SUPPORTED);
   // The driver is a local object, while the node stays in the object store until TearDown.
   // Without this reset the node would keep a pointer to a destroyed driver.
   device->setDriver(nullptr);
}
