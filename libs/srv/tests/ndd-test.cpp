// The generic device driver: a driver that overrides nothing claims every device and offers no
// extras, the base changes only what it sets, and interface lists and driver data.
#include "debug-capture.h"

#include <ovbytestream.h>
#include <ovsnmp.h>
#include <ovsrvndd.h>
#include <ovstring.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// The object is built on first use and shared by the checks that need some device identity; the
// base driver must give the same answer whatever the value.
static const SNMP_ObjectId &AnyObjectId()
{
   static const SNMP_ObjectId oid = {1, 3, 6, 1, 4, 1, 99999, 7};
   return oid;
}

// Null stands in for the SNMP context, node and driver data nearly throughout, so the base bodies
// have to answer without touching them. A change that makes one of them use its arguments would
// crash here.
TEST(NetworkDeviceDriver, DriverOverridingNothingClaimsEveryDeviceAndOffersNoExtras)
{
   NetworkDeviceDriver driver;
   EXPECT_STREQ(L"GENERIC", driver.getName());
   EXPECT_EQ(1, driver.isPotentialDevice(AnyObjectId()));
   EXPECT_TRUE(driver.isDeviceSupported(nullptr, AnyObjectId()));
   EXPECT_EQ(NDD_TRANSPORT_SNMP, driver.getSupportedTransports());
   EXPECT_EQ(NDD_TRANSPORT_SNMP, driver.getRequiredTransports());

   // Starts as null and must stay so: the base attaches no data of its own to a device.
   DriverData *driverData = nullptr;
   driver.analyzeDevice(nullptr, AnyObjectId(), nullptr, &driverData);
   EXPECT_EQ(nullptr, driverData);

   DeviceHardwareInfo hwInfo = {};
   EXPECT_FALSE(driver.getHardwareInformation(nullptr, nullptr, nullptr, &hwInfo));
   EXPECT_EQ(nullptr, driver.buildComponentTree(nullptr, nullptr, nullptr));
   EXPECT_EQ(nullptr, driver.buildDeviceView(nullptr, nullptr, nullptr, nullptr));
   EXPECT_FALSE(driver.isWirelessAccessPoint(nullptr, nullptr, nullptr));
   EXPECT_FALSE(driver.isWirelessController(nullptr, nullptr, nullptr));
   EXPECT_EQ(nullptr, driver.getRadioInterfaces(nullptr, nullptr, nullptr));
   EXPECT_EQ(nullptr, driver.getAccessPoints(nullptr, nullptr, nullptr));
   EXPECT_EQ(AP_UNKNOWN, driver.getAccessPointState(nullptr, nullptr, nullptr, 1, MacAddress(), InetAddress(),
                                                    StructArray<RadioInterfaceInfo>()));
   EXPECT_FALSE(driver.hasMetrics());
   // Filled beforehand so that a write to the buffer shows, even of an empty string: an
   // unsupported metric must leave the caller's value alone.
   wchar_t value[64] = L"untouched";
   EXPECT_EQ(NDD_METRIC_NOT_SUPPORTED, driver.getMetric(nullptr, nullptr, nullptr, L"Any.Metric", value, 64));
   EXPECT_STREQ(L"untouched", value);
   EXPECT_FALSE(driver.isConfigBackupSupported());
   EXPECT_FALSE(driver.isConfigRestoreSupported());
   ByteStream config;
   EXPECT_FALSE(driver.getRunningConfig(nullptr, &config));
   EXPECT_FALSE(driver.getStartupConfig(nullptr, &config));
   EXPECT_TRUE(driver.isValidLldpRemLocalPortNum(nullptr, nullptr));

   // Starts as true because a base that reset the flag to false would go unnoticed with the
   // opposite start.
   bool ignoreStandardMibs = true;
   EXPECT_EQ(nullptr, driver.getLinkLayerNeighbors(nullptr, nullptr, &ignoreStandardMibs));
   EXPECT_TRUE(ignoreStandardMibs);
}

TEST(NetworkDeviceDriver, BaseOutRecordsChangeOnlyWhatTheBaseSets)
{
   NetworkDeviceDriver driver;

   // Both fields start with values the base would not choose. The row count goes from 7 to 2,
   // while 42 survives, so a caller has to initialise the numbering scheme itself.
   NDD_MODULE_LAYOUT layout = {7, 42};
   driver.getModuleLayout(nullptr, nullptr, nullptr, 1, &layout);
   EXPECT_EQ(2, layout.rows);
   EXPECT_EQ(42, layout.numberingScheme);

   SSHDriverHints hints;
   // Set before the call to show that the base keeps a command already there.
   hints.enableCommand = "enable";
   driver.getSSHDriverHints(&hints);
   EXPECT_STREQ("enable", hints.enableCommand);
   // Matches a prompt that ends in > or $, with or without trailing blanks, such as "sw1> "; one
   // that ends in # does not match.
   EXPECT_STREQ("[>$]\\s*$", hints.promptPattern);
   EXPECT_EQ(30000u, hints.commandTimeout);
}

TEST(NetworkDeviceDriver, BaseRestoreAppendsItsReasonAndNeverReportsProgress)
{
   NetworkDeviceDriver driver;
   // Begins with text so that appending can be told from overwriting: the reason must follow the
   // prefix.
   StringBuffer error(L"Device R1: ");
   bool progressCalled = false;
   EXPECT_FALSE(driver.restoreConfig(nullptr, ByteStream(), &error, [&](int, int) { progressCalled = true; }));
   EXPECT_STREQ(L"Device R1: Configuration restore is not supported by device driver", error.cstr());
   EXPECT_FALSE(progressCalled);
}

// Builds a heap-allocated record for the list it is added to. A null address leaves the address
// list empty, which differs from holding an invalid address.
static InterfaceInfo *Port(uint32_t ifIndex, InterfacePhysicalLocation location, bool isPhysicalPort, const char *address)
{
   auto iface = new InterfaceInfo(ifIndex);
   iface->location = location;
   iface->isPhysicalPort = isPhysicalPort;
   if (address != nullptr)
      iface->ipAddrList.add(InetAddress::parse(address));
   return iface;
}

TEST(InterfaceList, LookupsReturnTheFirstMatchAndLocationsOnlyMatchPhysicalPorts)
{
   const InterfacePhysicalLocation slot = {1, 2, 0, 5};
   InterfaceList list;
   list.add(Port(10, slot, false, "10.0.0.1"));
   list.add(Port(11, slot, true, "10.0.0.1"));
   list.add(Port(12, slot, true, "fe80::12"));
   list.add(Port(11, {}, false, nullptr));

   EXPECT_EQ(list.get(1), list.findByIfIndex(11));
   EXPECT_EQ(nullptr, list.findByIfIndex(99));
   // Position 0 has the same location but is passed over as not physical, so the first physical
   // match, position 1, is returned.
   EXPECT_EQ(list.get(1), list.findByPhysicalLocation(slot));
   EXPECT_EQ(nullptr, list.findByPhysicalLocation({1, 2, 0, 6}));
   // The address lookup has no such condition, and the non-physical record at position 0 wins as
   // the first match.
   EXPECT_EQ(list.get(0), list.findByIpAddress(InetAddress::parse("10.0.0.1")));
   EXPECT_EQ(list.get(2), list.findByIpAddress(InetAddress::parse("fe80::12")));
   EXPECT_EQ(nullptr, list.findByIpAddress(InetAddress::parse("10.0.0.2")));
}

TEST(InterfaceInfo, NewRecordIsOfTypeOtherWithNothingKnown)
{
   InterfaceInfo iface(7);
   EXPECT_EQ(7u, iface.index);
   // 1 is the interface type "other" in the standard MIB, the value left when a device reports no
   // type.
   EXPECT_EQ(1u, iface.type);
   EXPECT_STREQ(L"", iface.name);
   EXPECT_EQ(0, iface.ifTableSuffixLength);
   EXPECT_TRUE(iface.location.equals({}));
   EXPECT_EQ(0, iface.ipAddrList.size());
   InterfaceList list;
   EXPECT_EQ(nullptr, list.data);
   EXPECT_FALSE(list.needPrefixWalk);
}

class DriverDataLog : public DebugLineCapture
{
 protected:
   DriverDataLog() : DebugLineCapture(L"ndd.common") {}
};

TEST_F(DriverDataLog, AttachingKeepsTheFirst63CharactersOfTheName)
{
   // The line about attaching is written at a debug level that has to be enabled for this tag, or
   // nothing would be captured.
   ovlog_set_debug_level_tag(L"ndd.common", 5);
   // Seven characters more than the name field keeps: of 70, the first 63 remain and the
   // terminator takes the next place.
   const std::wstring longName(70, L'n');
   const uuid guid = uuid::generate();
   DriverData data;
   EXPECT_EQ(0u, data.nodeId);
   EXPECT_TRUE(data.nodeGuid.isNull());

   data.attachToNode(42, guid, longName.c_str());
   EXPECT_EQ(42u, data.nodeId);
   EXPECT_TRUE(data.nodeGuid.equals(guid));
   EXPECT_EQ(longName.substr(0, 63), data.nodeName);
   // The log shows the shortened name, so it is written from the stored copy, and it is the only
   // line captured under this tag.
   EXPECT_EQ(lines, (std::vector<std::wstring>{L"Driver data attached to node " + longName.substr(0, 63) + L" [42]"}));
}
