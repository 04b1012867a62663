// The node's inventories and wireless stations as JSON, message fields and
// script values, read from the test agent: package filters by substring,
// wildcard and regular expression, serial numbers without the node's own.
#include "kernel/tests/log-capture.h"
#include "reconcile-fixture.h"
#include "test-agent.h"

#include <ovcore-script-objects-vm.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsl-compiler.h>
#include <ovsl-vm.h>
#include <ovstrset.h>

#include <jansson.h>

#include <cstring>

namespace
{
// Starts a test agent and points one node at it, so that the tests can compare the node's direct
// getters with what a script sees through Run. SetUp collects nothing: a test that needs packages
// or components calls the node's update method first, and one that does not sees a node never
// inventoried.
class InventoryViews : public ReconcileTest
{
 protected:
   void SetUp() override
   {
      ReconcileTest::SetUp();
      // On failure the assertion leaves SetUp at once with node still null, and googletest then
      // skips the test body.
      ASSERT_TRUE(agent.start());
      // Set before a test collects packages; the filter cases below need packages whose
      // descriptions can be matched, not just their names.
      agent.config().options["packages"] = "described";
      node = agentNode(L"server", agent.port());
   }

   // The script's result as text, or "error <code>"; $node is the node.
   std::wstring Run(const wchar_t *source)
   {
      OVSL_CompilationDiagnostic diagnostic;
      std::unique_ptr<OVSL_Program> program(OVSLCompile(source, nullptr, &diagnostic));
      EXPECT_NE(program, nullptr) << diagnostic.errorText.cstr();
      if (program == nullptr)
         return L"";
      ScriptVMHandle handle = CreateServerScriptVM(program.get(), node, nullptr);
      EXPECT_TRUE(handle.isValid());
      // Takes ownership of the machine from the handle. It is declared after program, so it is
      // destroyed first and never outlives the code it runs.
      std::unique_ptr<OVSL_VM> vm(handle.vm);
      // A failed run becomes text too, so a test can expect it like a normal result: code 12 comes
      // back as "error 12".
      if (!vm->run())
         return L"error " + std::to_wstring(vm->getErrorCode());
      // The returned string is built before vm is destroyed, so the text is copied while the
      // result value still exists.
      return vm->getResult()->getValueAsCString();
   }

   static WirelessStationInfo Station(uint8_t last, uint32_t accessPointId)
   {
      WirelessStationInfo station;
      // Clears the fields that are not set below. Only the last address byte varies, so Station(2,
      // 501) has the address 00:00:00:00:00:02.
      memset(&station, 0, sizeof(station));
      station.macAddr[5] = last;
      station.apObjectId = accessPointId;
      wcscpy(station.ssid, L"office");
      return station;
   }

   TestAgent agent;
   std::shared_ptr<Node> node;
};

// "Never collected" looks different to each reader: the getters return a null pointer rather than
// an empty array, the messages carry an error code, and a script gets an empty list that it can
// loop over without a null check.
TEST_F(InventoryViews, ANodeNeverInventoriedHasNoLists)
{
   EXPECT_EQ(node->getSoftwarePackagesAsJSON(nullptr), nullptr);
   EXPECT_EQ(node->getHardwareComponentsAsJSON(), nullptr);
   OVCPMessage packages(0, 0), hardware(0, 0);
   node->writePackageListToMessage(&packages);
   node->writeHardwareListToMessage(&hardware);
   EXPECT_EQ(packages.getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_NO_SOFTWARE_PACKAGE_DATA));
   // The count field is left out, not sent as 0, so a receiver has to look at the result code
   // first.
   EXPECT_FALSE(packages.isFieldExist(VID_NUM_ELEMENTS));
   EXPECT_EQ(hardware.getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_NO_HARDWARE_DATA));
   EXPECT_EQ(Run(L"return $node.softwarePackages.size;"), L"0");
   EXPECT_EQ(node->getComponentSerialNumbers(), nullptr);
}

TEST_F(InventoryViews, PackagesReachJsonMessagesAndScripts)
{
   ASSERT_TRUE(node->updateSoftwarePackages(nullptr, 0));
   json_t *all = node->getSoftwarePackagesAsJSON(nullptr);
   ASSERT_EQ(json_array_size(all), 3u);
   EXPECT_STREQ(json_string_value(json_object_get(json_array_get(all, 0), "name")), "curl");
   // json_is_null is false for a missing key, so this also requires "url" to be present with an
   // explicit JSON null.
   EXPECT_TRUE(json_is_null(json_object_get(json_array_get(all, 0), "url"))) << "no URL";
   json_decref(all);
   json_t *editors = node->getSoftwarePackagesAsJSON(L"EDITOR");
   ASSERT_EQ(json_array_size(editors), 1u) << "the description matches, case-blind";
   EXPECT_STREQ(json_string_value(json_object_get(json_array_get(editors, 0), "name")), "vim");
   json_decref(editors);

   OVCPMessage msg(0, 0);
   node->writePackageListToMessage(&msg);
   EXPECT_EQ(msg.getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(msg.getFieldAsUInt32(VID_NUM_ELEMENTS), 3u);
   wchar_t version[32];
   // A package takes a block of ten field ids with its version at offset 1, so the package at
   // index 1 has it at base + 10 + 1.
   EXPECT_STREQ(msg.getFieldAsString(VID_LIST_BASE + 10 + 1, version, 32), L"3.0.11") << "the second package's version";

   // Without a second argument, plain text matches anywhere and text with * or ? is a wildcard
   // pattern; true as second argument makes it a regular expression. "toolkit" and "TRANSFERRING"
   // are in no package name, so these cases go through the description. The last pattern, "[",
   // does not compile and gives an empty list, not a script error.
   const struct
   {
      const wchar_t *call;
      const wchar_t *names;
   } filters[] = {
       {L"getInstalledPackages()", L"curl,libssl3,vim"},
       {L"getInstalledPackages(\"\")", L"curl,libssl3,vim"},
       {L"getInstalledPackages(\"toolkit\")", L"libssl3"},
       {L"getInstalledPackages(\"VI*\")", L"vim"},
       {L"getInstalledPackages(\"*SSL*\")", L"libssl3"},
       {L"getInstalledPackages(\"c?rl\")", L"curl"},
       {L"getInstalledPackages(\"^(curl|vim)$\", true)", L"curl,vim"},
       {L"getInstalledPackages(\"TRANSFERRING\", true)", L"curl"},
       {L"getInstalledPackages(\"[\", true)", L""},
   };
   for (const auto &f : filters)
   {
      std::wstring source = L"names = []; for (p : $node." + std::wstring(f.call) + L") names.append(p.name); return names.join(\",\");";
      // A new capture for each case keeps the count below to the messages of that one script run.
      LogCapture capture;
      EXPECT_EQ(Run(source.c_str()), f.names) << f.call;
      // An empty expected list marks the broken pattern, which must log exactly one message; the
      // other cases must log none.
      EXPECT_EQ(capture.count(L"invalid regular expression"), (f.names[0] == 0) ? 1u : 0u) << f.call;
   }
   // A third argument is refused with a script error instead of being ignored.
   EXPECT_EQ(Run(L"return $node.getInstalledPackages(\"a\", false, 3);"), L"error 12");
   EXPECT_EQ(Run(L"return $node.softwarePackages[2].vendor .. \" \" .. $node.softwarePackages[2].timestamp;"), L"Debian 1700000000");
}

TEST_F(InventoryViews, HardwareReachesMessagesScriptsAndTheSerialNumberSet)
{
   ASSERT_TRUE(node->updateHardwareComponents(nullptr, 0));
   OVCPMessage msg(0, 0);
   node->writeHardwareListToMessage(&msg);
   // The number of components is not fixed here. The message's count serves as the reference for
   // the JSON array and the script list, and the check for more than two keeps them from agreeing
   // on an empty inventory.
   uint32_t count = msg.getFieldAsUInt32(VID_NUM_ELEMENTS);
   EXPECT_GT(count, 2u);
   EXPECT_EQ(msg.getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
   json_t *json = node->getHardwareComponentsAsJSON();
   EXPECT_EQ(json_array_size(json), count);
   json_decref(json);
   EXPECT_EQ(Run(L"return $node.hardwareComponents.size;"), std::to_wstring(count));
   // The loop returns at the first match, so "none" would mean that no component has this serial
   // number.
   EXPECT_EQ(Run(L"for (c : $node.hardwareComponents) if (c.serialNumber == \"CPU-1\") return c.categoryName; return \"none\";"),
             L"Processor");

   // The caller owns the returned set, hence the unique_ptr.
   std::unique_ptr<StringSet> serials(node->getComponentSerialNumbers());
   ASSERT_NE(serials, nullptr);
   EXPECT_TRUE(serials->contains(L"DISK-1"));
   EXPECT_TRUE(serials->contains(L"MEM-2"));
   String vendor, model;
   EXPECT_TRUE(node->getComponentIdentification(L"DISK-2", &vendor, &model));
   EXPECT_STREQ(vendor.cstr(), L"WDC");
}

TEST_F(InventoryViews, WirelessStationsAreListedPerAccessPoint)
{
   OVCPMessage none(0, 0);
   node->writeWsListToMessage(&none, 0);
   EXPECT_EQ(none.getFieldAsUInt32(VID_NUM_ELEMENTS), 0u);
   // With no station list stored the getter returns null, while the message above still carries a
   // count of 0.
   EXPECT_EQ(node->getWirelessStations(0), nullptr);

   // The array owns its elements, and the test hands it to the node without deleting it
   // afterwards.
   auto stations = new ObjectArray<WirelessStationInfo>(0, 16, Ownership::True);
   for (const auto &[last, accessPoint] : {std::pair<uint8_t, uint32_t>{1, 500}, {2, 501}, {3, 500}})
      stations->add(new WirelessStationInfo(Station(last, accessPoint)));
   node->setWirelessStations(stations);

   OVCPMessage msg(0, 0);
   // Stations 1 and 3 belong to access point 500 and station 2 to 501, so two are expected.
   node->writeWsListToMessage(&msg, 500);
   EXPECT_EQ(msg.getFieldAsUInt32(VID_NUM_ELEMENTS), 2u);
   OVCPMessage empty(0, 0);
   node->writeWsListToMessage(&empty, 777);
   EXPECT_EQ(empty.getFieldAsUInt32(VID_NUM_ELEMENTS), 0u) << "an access point without stations";
   std::unique_ptr<ObjectArray<WirelessStationInfo>> copies(node->getWirelessStations(777));
   ASSERT_NE(copies, nullptr);
   EXPECT_EQ(copies->size(), 0) << "empty, not none, when the node has stations";

   EXPECT_EQ(Run(L"return $node.wirelessStations;"), L"") << "null on a node that is no wireless controller";
   // The stations were stored all along; the capability alone decides whether a script sees them.
   // The script's list is not split by access point, so s[1] is station 2 at 501.
   node->setCapabilities(NC_IS_WIFI_CONTROLLER);
   EXPECT_EQ(Run(L"s = $node.wirelessStations; return s.size .. \" \" .. s[1].macAddress .. \" \" .. s[1].accessPointId;"),
             L"3 00:00:00:00:00:02 501");
}

// Without the capability a script gets null, which it can tell from the empty list of a router
// that has no areas.
TEST_F(InventoryViews, OspfDataIsNullWithoutTheCapability)
{
   EXPECT_EQ(Run(L"return typeof($node.ospfAreas) .. \" \" .. typeof($node.ospfNeighbors);"), L"null null");
   node->setCapabilities(NC_IS_OSPF);
   EXPECT_EQ(Run(L"return $node.ospfAreas.size;"), L"0");
}
} // namespace
