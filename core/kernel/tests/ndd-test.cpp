// Network device drivers: loading a folder's libraries, bad ones refused and blacklisted drivers
// left out, a library of the published interface called slot by slot; the choice of a node's
// driver; a loaded driver analysing a node through its context.
#include "capturing-console.h"
#include "log-capture.h"

#include "ovcore-comm-device-context.h"
#include "ovcore-kernel-config.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-ndd.h"
#include "ovcore-nodes-node.h"

#include <ovlog.h>
#include <ovsnmp.h>
#include <ovsrvconsole.h>
#include <ovsrvndd.h>
#include <ovstrlist.h>
#include <ovtext.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The result has to match the path the loader logs character for character, because the tests
// paste it into whole expected log lines.
std::wstring DriverLibrary(const char *folder, const char *file)
{
   return String((std::string(NDD_TEST_ROOT "/") + folder + "/ndd/" + file).c_str()).cstr();
}

// Asks the dynamic linker rather than the loader's own table, so a library that was refused but
// left mapped in the process would still be noticed.
bool IsLibraryLoaded(const std::string &path)
{
   // RTLD_NOLOAD makes dlopen return a handle only for a library already resident in the process.
   // Without it the check would load the library itself and answer true for any valid file.
   void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
   // A successful dlopen adds a reference even with RTLD_NOLOAD. It is dropped here, or the check
   // would keep the library resident and a later unload would go unseen. Afterwards the handle is
   // only compared with null.
   if (handle != nullptr)
      dlclose(handle);
   return handle != nullptr;
}

bool IsLibraryLoaded(const char *folder, const char *file)
{
   return IsLibraryLoaded(std::string(NDD_TEST_ROOT "/") + folder + "/ndd/" + file);
}

// Filters captured log lines by their first character, which is the severity letter, and keeps the
// rest in order. With L'D', "D [ndd] ..." is dropped while "E [ndd] ..." and "I [ndd] ..." stay.
std::vector<std::wstring> Without(const std::vector<std::wstring> &lines, wchar_t severity)
{
   std::vector<std::wstring> kept;
   for (const std::wstring &line : lines)
   {
      // Indexing an empty std::wstring at 0 yields the terminating null, so an empty line is kept
      // and not read out of bounds.
      if (line[0] != severity)
         kept.push_back(line);
   }
   return kept;
}

// Every test loads the drivers of one library folder itself: a load starts
// from an empty table, so tests do not depend on each other's order.
class DriverLoaderTest : public testing::Test
{
 protected:
   // Being a fixture member, it is constructed before the test body runs, so messages of the first
   // load are already captured.
   LogCapture m_log{0};

   void load(const char *folder, const wchar_t *blacklist) { loadFrom((std::string(NDD_TEST_ROOT "/") + folder).c_str(), blacklist); }

   // The folder given is the parent of the "ndd" directory that holds the libraries. The
   // blacklist, the folder and the debug level are set before the load, since the load takes no
   // arguments and depends on this global state. A failed ASSERT_TRUE returns from this helper
   // only: the test body goes on without a load.
   void loadFrom(const char *libraryFolder, const wchar_t *blacklist)
   {
      ASSERT_TRUE(ConfigWriteStr(L"NetworkDeviceDrivers.BlackList", blacklist, true));
      wcslcpy(g_orvanedLibDir, String(libraryFolder).cstr(), MAX_PATH);
      // Raised before the load so that debug lines under this tag reach the capture;
      // PriorityIsCappedAndManualChoiceLogged expects such lines.
      ovlog_set_debug_level_tag(L"ndd", 6);
      LoadNetworkDeviceDrivers();
   }

   // The tag's level is global and would otherwise outlast the fixture, so the level raised in
   // loadFrom is given up after each test.
   void TearDown() override { ovlog_set_debug_level_tag(L"ndd", -1); }
};

// Builds one line of the console table: three spaces, the name padded to 32 characters, a space,
// the version padded to 16, a newline. TEST-ALPHA has 10 characters and gets 22 spaces; "1.0-test"
// has 8 and gets 8. resize also cuts, so a name over 32 characters would be shortened.
std::wstring DriverRow(const std::wstring &name, const std::wstring &version)
{
   std::wstring row = L"   " + name;
   row.resize(3 + 32, L' ');
   row += L" " + version;
   row.resize(3 + 32 + 1 + 16, L' ');
   return row + L"\n";
}
} // namespace

TEST_F(DriverLoaderTest, TakesDriversAndRefusesBadLibraries)
{
   load("main", L"");
   // Debug lines are removed first because the rest is compared as a complete, ordered list: both
   // refusals come before the two accepted drivers, and one further error or information line
   // fails the test.
   EXPECT_EQ(Without(m_log.messages(), L'D'),
             (std::vector<std::wstring>{
                 L"E [ndd] Initialization of network device driver \"" + DriverLibrary("main", "test-no-instances.ndd") + L"\" failed",
                 L"E [ndd] Network device driver \"" + DriverLibrary("main", "test-v13.ndd") +
                     L"\" cannot be loaded because of API version mismatch (driver: 13; server: " + std::to_wstring(NDD_API_VERSION) + L")",
                 L"I [ndd] Network device driver TEST-ALPHA loaded successfully",
                 L"I [ndd] Network device driver TEST-BETA loaded successfully",
             }));
   // Refusal must also release the library: only the accepted one may stay resident after the
   // load.
   EXPECT_TRUE(IsLibraryLoaded("main", "test.ndd"));
   EXPECT_FALSE(IsLibraryLoaded("main", "test-v13.ndd"));
   EXPECT_FALSE(IsLibraryLoaded("main", "test-no-instances.ndd"));

   CapturingConsole console;
   PrintNetworkDeviceDrivers(&console);
   EXPECT_EQ(console.output, L"Loaded network device drivers:\n" + DriverRow(L"TEST-ALPHA", L"1.0-test") +
                                 DriverRow(L"TEST-BETA", L"1.0-test") + L"2 drivers loaded\n");

   StringList oids;
   // An entry present beforehand shows that GetDriverTestOIDs appends to the list and does not
   // replace it. The two loaded drivers add a single OID between them.
   oids.add(L"kept");
   GetDriverTestOIDs(&oids);
   EXPECT_EQ(oids.join(L";"), String(L"kept;.1.3.6.1.4.1.99999.0.1"));
}

// A library of interface version 14 built without this header: its
// operations answer with their slot numbers, so each call shows whether the
// server's table puts the operation where the interface does.
TEST_F(DriverLoaderTest, AVersion14LibraryIsCalledSlotBySlot)
{
   load("slots", L"");
   EXPECT_TRUE(m_log.contains(L"Network device driver SLOT-ORDER loaded successfully")) << m_log.dump();
   NetworkDeviceDriver *driver = FindDriverByName(L"SLOT-ORDER");
   // FindDriverByName answers with GENERIC for a name it lacks, not with null, so the name is
   // asserted before slots are called on what might be another driver.
   ASSERT_STREQ(driver->getName(), L"SLOT-ORDER");
   EXPECT_STREQ(driver->getVersion(), L"14");
   // The pointers these operations return are slot numbers in disguise. They may be converted back
   // to integers, but never dereferenced or deleted.
   auto slot = [](const void *answer) { return reinterpret_cast<intptr_t>(answer); };
   wchar_t buffer[8];
   bool ignoreStandardMibs = false;
   // Each pair holds the expected slot first and the answer second. The calls run while the array
   // is initialised, in the order written. Null contexts and nodes will do because the operations
   // answer with a number. If the server's table were shifted by one entry, getVlans would reach a
   // neighbour and not answer 29.
   const std::pair<intptr_t, intptr_t> calls[] = {
       {7, driver->isPotentialDevice(SNMP_ObjectId())},
       {14, driver->getModulesOrientation(nullptr, nullptr, nullptr)},
       {18, slot(driver->getInterfaces(nullptr, nullptr, nullptr, false))},
       {25, slot(driver->getBridgePorts(nullptr, nullptr, nullptr))},
       {28, slot(driver->getForwardingDatabase(nullptr, nullptr, nullptr))},
       {29, slot(driver->getVlans(nullptr, nullptr, nullptr))},
       {30, driver->getClusterMode(nullptr, nullptr, nullptr)},
       {32, slot(driver->getRadioInterfaces(nullptr, nullptr, nullptr))},
       {34, slot(driver->getAccessPoints(nullptr, nullptr, nullptr))},
       {35, slot(driver->getWirelessStations(nullptr, nullptr, nullptr))},
       {38, driver->getMetric(nullptr, nullptr, nullptr, L"m", buffer, 8)},
       {39, slot(driver->getAvailableMetrics(nullptr, nullptr, nullptr))},
       {41, slot(driver->getLinkLayerNeighbors(nullptr, nullptr, &ignoreStandardMibs))},
   };
   for (const auto &call : calls)
      EXPECT_EQ(call.second, call.first) << "slot " << call.first;

   // The port the driver names, in the record as that version fills it.
   InterfaceId id;
   // This operation returns a flag and fills a record, so it cannot report a slot number and is
   // checked by its result. "17" gives an INDEX record with ifIndex 17; "ge-0/0/1" gives a NAME
   // record. The same record serves both calls, so the second must overwrite the type left by the
   // first.
   ASSERT_TRUE(driver->lldpNameToInterfaceId(nullptr, nullptr, nullptr, L"17", &id));
   EXPECT_EQ(id.type, InterfaceId::INDEX);
   EXPECT_EQ(id.ifIndex, 17u);
   ASSERT_TRUE(driver->lldpNameToInterfaceId(nullptr, nullptr, nullptr, L"ge-0/0/1", &id));
   EXPECT_EQ(id.type, InterfaceId::NAME);
   EXPECT_STREQ(id.name, L"ge-0/0/1");
}

TEST_F(DriverLoaderTest, FindDriverByName)
{
   load("main", L"");
   // Null, empty and unknown names all fall back to GENERIC, which is why the result is used
   // without a null check. "test-beta" finds TEST-BETA: the match ignores case and the driver
   // reports its own spelling.
   struct Case
   {
      const wchar_t *name;
      const wchar_t *driver;
   } cases[] = {
       {nullptr, L"GENERIC"}, {L"", L"GENERIC"}, {L"UNKNOWN", L"GENERIC"}, {L"test-beta", L"TEST-BETA"}, {L"TEST-ALPHA", L"TEST-ALPHA"},
   };
   for (const Case &c : cases)
      EXPECT_STREQ(FindDriverByName(c.name)->getName(), c.driver) << (c.name != nullptr ? c.name : L"(null)");
}

// The best-rated driver that confirms the device wins; an operator's choice
// counts only when no driver confirms it.
TEST_F(DriverLoaderTest, SelectionOrder)
{
   load("main", L"");
   SNMP_UDPTransport transport;
   // OID ...99999.1.1 goes to TEST-ALPHA with a transport, but to TEST-BETA when the transport is
   // null. Naming TEST-BETA by hand does not take that device from TEST-ALPHA. For ...99999.2.3,
   // which no driver confirms, "test-alpha" is honoured in any case, while no name gives GENERIC.
   // An unknown or empty manual name also ends at GENERIC.
   struct Case
   {
      const wchar_t *oid;
      const wchar_t *manualName;
      bool withTransport;
      const wchar_t *driver;
   } cases[] = {
       {L".1.3.6.1.4.1.99999.1.1", nullptr, true, L"TEST-ALPHA"},
       {L".1.3.6.1.4.1.99999.1.2", nullptr, true, L"TEST-BETA"},
       {L".1.3.6.1.4.1.99999.1.1", nullptr, false, L"TEST-BETA"},
       {L".1.3.6.1.4.1.99999.2.1", nullptr, true, L"TEST-BETA"},
       {L".1.3.6.1.4.1.99999.1.1", L"TEST-BETA", true, L"TEST-ALPHA"},
       {L".1.3.6.1.4.1.99999.2.3", nullptr, true, L"GENERIC"},
       {L".1.3.6.1.4.1.99999.2.3", L"test-alpha", true, L"TEST-ALPHA"},
       {L".1.3.6.1.4.1.9.1.1", L"Test-Beta", true, L"TEST-BETA"},
       {L".1.3.6.1.4.1.9.1.1", L"UNKNOWN", true, L"GENERIC"},
       {L".1.3.6.1.4.1.9.1.1", L"", true, L"GENERIC"},
       {L".1.3.6.1.4.1.9.1.1", nullptr, true, L"GENERIC"},
   };
   for (const Case &c : cases)
   {
      NetworkDeviceDriver *driver =
          FindDriverForNode(L"node", SNMP_ObjectId::parse(c.oid), c.manualName, c.withTransport ? &transport : nullptr);
      EXPECT_STREQ(driver->getName(), c.driver) << c.oid << " " << (c.manualName != nullptr ? c.manualName : L"(null)");
   }
}

TEST_F(DriverLoaderTest, PriorityIsCappedAndManualChoiceLogged)
{
   load("main", L"");
   SNMP_UDPTransport transport;
   // Drops the load's messages so that the exact comparison below covers the two lookups alone.
   m_log.clear();
   FindDriverForNode(L"router", SNMP_ObjectId::parse(L".1.3.6.1.4.1.99999.1.1"), nullptr, &transport);
   FindDriverForNode(L"switch", SNMP_ObjectId::parse(L".1.3.6.1.4.1.9"), L"test-beta", &transport);
   // Candidates are logged from the highest priority down, 255 before 10. The second lookup has no
   // candidate line, only the manual choice.
   EXPECT_EQ(m_log.messages(), (std::vector<std::wstring>{
                                   L"D [ndd] FindDriverForNode(router): found potential device driver TEST-ALPHA with priority 255",
                                   L"D [ndd] FindDriverForNode(router): found potential device driver TEST-BETA with priority 10",
                                   L"D [ndd] FindDriverForNode(switch): device driver TEST-BETA selected manually",
                               }));
}

TEST_F(DriverLoaderTest, BlacklistIsCaseInsensitive)
{
   load("main", L"Test-Alpha");
   // The prefix leaves out the errors from the bad libraries in the same folder. The blacklist
   // says "Test-Alpha", yet the log shows the driver's own spelling.
   EXPECT_EQ(m_log.messagesStartingWith(L"I [ndd]"), (std::vector<std::wstring>{
                                                         L"I [ndd] Network device driver TEST-ALPHA blacklisted",
                                                         L"I [ndd] Network device driver TEST-BETA loaded successfully",
                                                     }));
   EXPECT_STREQ(FindDriverByName(L"TEST-ALPHA")->getName(), L"GENERIC");
   EXPECT_STREQ(FindDriverByName(L"TEST-BETA")->getName(), L"TEST-BETA");
}

TEST_F(DriverLoaderTest, LibrariesWithEveryDriverBlacklistedAreUnloaded)
{
   // The space after the comma is deliberate input: TEST-BETA must be recognised without it.
   load("blacklist", L"test-alpha, TEST-BETA");
   std::vector<std::wstring> expected;
   // Both libraries offer the same two drivers, so each yields two blacklist lines and one for the
   // module, six in all, with first.ndd before second.ndd.
   for (const char *file : {"first.ndd", "second.ndd"})
   {
      expected.push_back(L"I [ndd] Network device driver TEST-ALPHA blacklisted");
      expected.push_back(L"I [ndd] Network device driver TEST-BETA blacklisted");
      expected.push_back(L"I [ndd] No drivers accepted from module \"" + DriverLibrary("blacklist", file) + L"\"");
   }
   EXPECT_EQ(m_log.messagesStartingWith(L"I [ndd]"), expected);
   EXPECT_FALSE(IsLibraryLoaded("blacklist", "first.ndd"));
   EXPECT_FALSE(IsLibraryLoaded("blacklist", "second.ndd"));

   CapturingConsole console;
   PrintNetworkDeviceDrivers(&console);
   // An empty table still prints its heading and the count, with no rows between them.
   EXPECT_EQ(console.output, L"Loaded network device drivers:\n0 drivers loaded\n");
}

// The vendor libraries of the build, from its library folder as from an
// installed one: each library's drivers in its order, and a blacklisted one
// leaves the others.
TEST_F(DriverLoaderTest, LoadsTheVendorLibraries)
{
   // The order of names within an entry matters, as it is compared with the log. The order of
   // entries does not, except that cisco.ndd must stay first: the second half of the test reads
   // libraries[0].
   const std::vector<std::pair<const char *, std::vector<std::wstring>>> libraries = {
       {"cisco.ndd",
        {L"CATALYST-GENERIC", L"CATALYST-2900XL", L"CISCO-ESW", L"CISCO-FIREPOWER", L"CISCO-NEXUS", L"CISCO-SB", L"CISCO-WLC",
         L"CISCO-C9800", L"CISCO-GENERIC"}},
       {"hpe.ndd", {L"ARUBA-CX", L"ARUBA-SW", L"H3C", L"HPSW", L"HPE-ILO", L"PROCURVE"}},
       {"juniper.ndd", {L"JUNIPER", L"NETSCREEN"}},
       {"dell.ndd", {L"DELL-FTOS", L"DELL-OS10", L"DELL-PWC"}},
       {"huawei.ndd", {L"HUAWEI-SW", L"OPTIX"}},
       {"fortinet.ndd", {L"FORTIGATE", L"FORTISWITCH"}},
       {"dlink.ndd", {L"DLINK"}},
       {"at.ndd", {L"AT"}},
       {"tplink.ndd", {L"TPLINK"}},
       {"etherwan.ndd", {L"ETHERWAN"}},
       {"moxa.ndd", {L"MOXA-EDR"}},
       {"qtech.ndd", {L"QTECH-OLT", L"QTECH-SW"}},
       {"eltex.ndd", {L"ELTEX"}},
       {"bdcom.ndd", {L"BDCOM"}},
       {"edgecore.ndd", {L"EDGECORE-ESW"}},
       {"siemens.ndd", {L"RUGGEDCOM"}},
       {"origo.ndd", {L"ORIGO"}},
       {"hirschmann.ndd", {L"HIRSCHMANN-CLASSIC", L"HIRSCHMANN-HIOS"}},
       {"arista.ndd", {L"ARISTA-EOS"}},
       {"lenovo.ndd", {L"LENOVO-RACK", L"LENOVO-FLEX"}},
       {"mellanox.ndd", {L"MELLANOX-ONYX"}},
       {"extreme.ndd", {L"EXTREME"}},
       {"zyxel.ndd", {L"ZYXEL-ES"}},
       {"netonix.ndd", {L"NETONIX"}},
       {"bulat.ndd", {L"BULAT"}},
       {"tb.ndd", {L"TB"}},
       {"ping3.ndd", {L"PING3"}},
       {"westerstrand.ndd", {L"WESTERSTRAND"}},
       {"ignitenet.ndd", {L"IGNITENET"}},
       {"saf.ndd", {L"SAF-INTEGRA-B"}},
   };
   // The drivers of one library as the loader logged them, in its order.
   auto logged = [this](const std::vector<std::wstring> &drivers, const wchar_t *outcome)
   {
      std::vector<std::wstring> names;
      // Only information lines about drivers are taken. The name is the text up to the next space,
      // so "I [ndd] Network device driver CISCO-SB loaded successfully" gives CISCO-SB. Names
      // outside the given list belong to other libraries and are skipped. Log order and repeats
      // are kept, so a driver loaded twice would show.
      for (const std::wstring &line : m_log.messagesStartingWith(L"I [ndd] Network device driver "))
      {
         std::wstring name = line.substr(wcslen(L"I [ndd] Network device driver "));
         name = name.substr(0, name.find(L' '));
         if (std::find(drivers.begin(), drivers.end(), name) != drivers.end() && line.find(outcome) != std::wstring::npos)
            names.push_back(name);
      }
      return names;
   };
   loadFrom(NDD_LIBRARY_ROOT, L"");
   for (const auto &[file, drivers] : libraries)
   {
      EXPECT_EQ(logged(drivers, L" loaded successfully"), drivers) << file;
      EXPECT_TRUE(IsLibraryLoaded(std::string(NDD_LIBRARY_ROOT "/ndd/") + file)) << file;
   }
   // Without SNMP the best-rated Catalyst driver declines and the 2900XL one, next, accepts.
   EXPECT_STREQ(L"CATALYST-2900XL",
                FindDriverForNode(L"switch", SNMP_ObjectId::parse(L".1.3.6.1.4.1.9.1.217"), nullptr, nullptr)->getName());

   // Without this the first load's success line for CATALYST-2900XL would still be found and the
   // next comparison would fail.
   m_log.clear();
   loadFrom(NDD_LIBRARY_ROOT, L"catalyst-2900xl");
   EXPECT_EQ(logged(libraries[0].second, L" loaded successfully"),
             (std::vector<std::wstring>{L"CATALYST-GENERIC", L"CISCO-ESW", L"CISCO-FIREPOWER", L"CISCO-NEXUS", L"CISCO-SB", L"CISCO-WLC",
                                        L"CISCO-C9800", L"CISCO-GENERIC"}));
   EXPECT_EQ(logged(libraries[0].second, L" blacklisted"), (std::vector<std::wstring>{L"CATALYST-2900XL"}));
   EXPECT_STREQ(L"GENERIC", FindDriverByName(L"CATALYST-2900XL")->getName());
   EXPECT_STREQ(L"CISCO-GENERIC", FindDriverByName(L"cisco-generic")->getName());
}

// A driver library built on the driver interface gets the base behaviour of
// what it does not override, and hands its driver data to the server.
TEST_F(DriverLoaderTest, LoadedDriverAnalysesANodeThroughItsContext)
{
   load("main", L"");
   NetworkDeviceDriver *driver = FindDriverByName(L"TEST-ALPHA");
   ASSERT_STREQ(L"TEST-ALPHA", driver->getName());
   const SNMP_ObjectId oid = SNMP_ObjectId::parse(L".1.3.6.1.4.1.99999.1.1");

   auto node = std::make_shared<Node>(L"edge-switch", InetAddress::parse("10.0.0.9"), 0);
   // Starts as null and must still be null after the first analysis: without SNMP on the node the
   // driver hands over no data.
   DriverData *driverData = nullptr;
   NodeDeviceContext withoutSnmp(node, nullptr);
   driver->analyzeDevice(&withoutSnmp, oid, node.get(), &driverData);
   EXPECT_EQ(nullptr, driverData);

   // The capability is set before the second context is made, and the same driver then produces
   // its data.
   node->setCapabilities(NC_IS_SNMP);
   NodeDeviceContext withSnmp(node, nullptr);
   driver->analyzeDevice(&withSnmp, oid, node.get(), &driverData);
   ASSERT_NE(nullptr, driverData);
   // Attaching copies nothing back to the node here; it lets the data report the node's name
   // through nodeName.
   driverData->attachToNode(node->getId(), node->getGuid(), node->getName());
   EXPECT_STREQ(L"edge-switch", driverData->nodeName);
   // The data object is the caller's to delete: the test received it through the output pointer
   // and gives it to no other owner.
   delete driverData;

   // Neither starting value is 2, so the row count checked below can only come from the driver's
   // call.
   NDD_MODULE_LAYOUT layout = {0, 5};
   driver->getModuleLayout(&withSnmp, node.get(), nullptr, 1, &layout);
   EXPECT_EQ(2, layout.rows);
   EXPECT_FALSE(driver->isConfigRestoreSupported());
}
