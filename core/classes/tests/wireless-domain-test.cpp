// The wireless domain on the bridge module WLTEST and on controller nodes
// whose driver the test scripts: its configuration poll creates, refreshes,
// renames and retires access points (retention 0 and 72 hours on the test
// clock), a source whose list cannot be read retires nothing, and the
// stations and bridge metrics reach the access points.
#include "lookup-tree.h"
#include "wireless-fixture.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-poller-info.h>
#include <ovcore-objects-lookup.h>

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovsrvflags.h>
#include <ovsl-vm.h>
#include <ovsrvndd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Seconds, the unit in which the tests advance the clock. The retention setting is in hours, so
// its 72 corresponds to 72 * HOUR here.
constexpr time_t HOUR = 3600;

// A wireless controller's driver answering its scripted list; null fails.
class ScriptedControllerDriver : public NetworkDeviceDriver
{
 public:
   // Each call builds a new owning list from the script, so a change to accessPoints between two
   // polls shows in the next one. Scripted access points are reported as AP_UP. An empty
   // accessPoints with answers still true is a successful read of nothing, which is not the same
   // as the null of a failed read.
   ObjectArray<AccessPointInfo> *getAccessPoints(DeviceContext *, NObject *, DriverData *) override
   {
      if (!answers)
         return nullptr;
      auto list = new ObjectArray<AccessPointInfo>(0, 16, Ownership::True);
      for (const auto &[index, mac, name] : accessPoints)
         list->add(TestAccessPointInfo(index, mac, AP_UP, name.c_str()));
      return list;
   }

   bool answers = true;
   std::vector<std::tuple<uint32_t, MacAddress, std::wstring>> accessPoints;
};

// A test scripts what a source reports, runs a poll, and compares the domain's access points with
// the script. The source is either the bridge, chosen with useBridge and fed by report, or
// controller nodes linked to the domain. Changing the script and polling again shows how the
// domain treats records that changed, vanished or came back.
class WirelessDomainTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
      // The bridge module stays loaded between tests, so lists scripted by an earlier test would
      // still be in it. Null puts both reads back to failing until a test scripts its own.
      WirelessBridge().setAccessPoints(nullptr);
      WirelessBridge().setStations(nullptr);
      domain = Insert(std::make_shared<WirelessDomain>(L"campus"));
      // A test that wants another retention time overwrites this value before its first poll.
      ConfigWriteStr(L"Objects.AccessPoints.RetentionTime", L"72", true);
   }
   void TearDown() override
   {
      // The fixture's own reference goes first, so that it does not keep the domain alive past the
      // reset of the store.
      domain.reset();
      ResetObjectStore();
   }

   // The attribute's value is the name under which the poll looks up the bridge. A test that works
   // with controller nodes leaves it unset.
   void useBridge() { domain->setCustomAttribute(L"wlanlink", SharedString(L"TESTBRIDGE"), 0, StateChange::IGNORE); }
   // The bridge reports these records from now on.
   void report(std::initializer_list<AccessPointInfo *> records)
   {
      // This list owns the records and deletes them when report returns, so a test must not touch
      // a record after handing it over. An empty argument scripts a successful read of no access
      // points; a failing read needs setAccessPoints(nullptr) instead.
      ObjectArray<AccessPointInfo> list(0, 16, Ownership::True);
      for (AccessPointInfo *record : records)
         list.add(record);
      WirelessBridge().setAccessPoints(&list);
   }
   void poll()
   {
      // Messages of earlier polls are dropped, so a check of the session after poll() sees those
      // of the latest poll.
      session.messages.clear();
      PollerInfo poller(PollType::CONFIGURATION, domain);
      domain->configurationPoll(&poller, &session, 1);
   }
   // The names keep the order in which the domain returns its access points. The tests compare
   // whole vectors, so a changed order fails them as well as a changed set.
   std::vector<std::wstring> accessPointNames() const
   {
      std::vector<std::wstring> names;
      for (const std::shared_ptr<AccessPoint> &accessPoint : domain->getAccessPoints())
         names.push_back(accessPoint->getName());
      return names;
   }

   // Declared first and therefore destroyed last, after the domain whose grace periods are
   // measured with it.
   TestClassesClock clock;
   PollerMessages session;
   std::shared_ptr<WirelessDomain> domain;
};
} // namespace

TEST_F(WirelessDomainTest, ThePollCreatesTheReportedAccessPointsBelowTheDomain)
{
   useBridge();
   AccessPointInfo *named = TestAccessPointInfo(1, TestMac(1), AP_UP, L"lobby", L"SN-1");
   named->radioInterfaces.add(TestRadio(1, L"lobby-2g", 0x11));
   // With no name reported, the access point is named after its radios, joined by a slash: r-2g
   // and r-5g give r-2g/r-5g.
   AccessPointInfo *nameless = TestAccessPointInfo(2, TestMac(2), AP_DOWN, nullptr);
   nameless->radioInterfaces.add(TestRadio(1, L"r-2g", 0x21));
   nameless->radioInterfaces.add(TestRadio(2, L"r-5g", 0x22));
   // The cast selects the constructor that takes a length, giving an address without a usable
   // value. Such a record can only be recognised by its name.
   AccessPointInfo *withoutMac = TestAccessPointInfo(3, MacAddress(static_cast<size_t>(6)), AP_UNPROVISIONED, L"Attic");
   // The same MAC address as the first record, within one list. It has to match the object created
   // moments earlier in the same poll instead of producing a second lobby.
   AccessPointInfo *again = TestAccessPointInfo(1, TestMac(1), AP_UP, L"lobby", L"SN-1");
   again->radioInterfaces.add(TestRadio(1, L"lobby-2g", 0x11));
   report({named, nameless, withoutMac, again});
   poll();

   // Four records give three objects.
   EXPECT_EQ(accessPointNames(), (std::vector<std::wstring>{L"lobby", L"r-2g/r-5g", L"Attic"}));
   std::shared_ptr<AccessPoint> lobby = domain->findAccessPointByMAC(TestMac(1));
   ASSERT_NE(lobby, nullptr);
   EXPECT_EQ(lobby->getIndex(), 1u);
   EXPECT_EQ(lobby->getDomainId(), domain->getId());
   // Zero, because the record came from the bridge and not from a controller node.
   EXPECT_EQ(lobby->getControllerId(), 0u);
   EXPECT_STREQ(lobby->getSerialNumber().cstr(), L"SN-1");
   EXPECT_EQ(lobby->getRadioInterfaces().size(), 1);
   EXPECT_TRUE(lobby->getPrimaryIpAddress().equals(InetAddress::parse("10.9.0.1")));
   EXPECT_EQ(domain->findAccessPointByMAC(TestMac(2))->getApState(), AP_DOWN);
   EXPECT_TRUE(session.contains(L"\x7Fi      Created new access point lobby\r\n"));
   AccessPointCounts counts = domain->getAccessPointCounts();
   // The counts follow the records, not the objects: 2 up, 1 down and 1 unprovisioned make 4 for
   // three access points.
   EXPECT_EQ(counts.up, 2) << "a record reported twice counts twice";
   EXPECT_EQ(counts.down, 1);
   EXPECT_EQ(counts.unprovisioned, 1);
   EXPECT_EQ(domain->getStatus(), STATUS_CRITICAL) << "the access point that is down";

   OVSL_VM vm;
   // The same counts have to be readable from a script, where they are attributes of the domain's
   // script class.
   OVSL_Object *script = domain->createOVSLObject(&vm)->getValueAsObject();
   EXPECT_STREQ(script->getClass()->getName(), L"WirelessDomain");
   for (const auto &[attribute, count] : {std::pair{"apCountUp", 2}, {"apCountDown", 1}, {"apCountUnprovisioned", 1}, {"apCountUnknown", 0}})
      EXPECT_EQ(script->getClass()->getAttr(script, attribute)->getValueAsInt32(), count) << attribute;
   EXPECT_STREQ(lobby->createOVSLObject(&vm)->getValueAsObject()->getClass()->getName(), L"AccessPoint");

   // Matched again by MAC address, and by name without one: nothing new.
   report({TestAccessPointInfo(1, TestMac(1), AP_UP, L"lobby"), TestAccessPointInfo(3, MacAddress(static_cast<size_t>(6)), AP_UP, L"attic")});
   poll();
   // The name match ignores case, since attic finds Attic. The access point with the second MAC
   // address is not in this list, but the 72 hours of retention keep its object, so the size stays
   // 3.
   EXPECT_EQ(domain->getAccessPoints().size(), 3);
}

TEST_F(WirelessDomainTest, KnownAccessPointsAreRenamedAndKeepTheirRadiosWhileNotUp)
{
   useBridge();
   AccessPointInfo *first = TestAccessPointInfo(1, TestMac(1), AP_UP, L"lobby", L"SN-1");
   first->radioInterfaces.add(TestRadio(1, L"lobby-2g", 0x11));
   report({first});
   poll();
   // The reference is taken before the rename, so the checks below prove that this very object was
   // updated and not replaced by a new one.
   std::shared_ptr<AccessPoint> accessPoint = domain->findAccessPointByMAC(TestMac(1));

   // Built directly because the helper fixes the IP address and vendor. The MAC address is the
   // only link to the known access point, as the name differs. The record carries no radios and no
   // serial number.
   AccessPointInfo *renamed = new AccessPointInfo(1, TestMac(1), InetAddress::parse("10.9.0.99"), AP_DOWN, L"hall", L"Other", nullptr, nullptr);
   report({renamed});
   poll();
   EXPECT_STREQ(accessPoint->getName(), L"hall");
   EXPECT_EQ(accessPoint->getApState(), AP_DOWN);
   EXPECT_TRUE(accessPoint->getPrimaryIpAddress().equals(InetAddress::parse("10.9.0.99")));
   // The record's empty radio list does not wipe the known radio of an access point that is not
   // up.
   EXPECT_EQ(accessPoint->getRadioInterfaces().size(), 1);
   // A record without a serial number leaves the known one in place.
   EXPECT_STREQ(accessPoint->getSerialNumber().cstr(), L"SN-1");
   EXPECT_EQ(accessPoint->getGracePeriodStart(), 0) << "matched under the new name, so not disappeared";
}

TEST_F(WirelessDomainTest, AMissingAccessPointIsRetiredAfterTheRetentionTime)
{
   useBridge();
   report({TestAccessPointInfo(1, TestMac(1), AP_UP, L"lobby"), TestAccessPointInfo(2, TestMac(2), AP_UP, L"hall")});
   poll();
   // This reference keeps the object alive, so that isDeleted can still be asked once the domain
   // has dropped it.
   std::shared_ptr<AccessPoint> hall = domain->findAccessPointByMAC(TestMac(2));

   report({TestAccessPointInfo(1, TestMac(1), AP_UP, L"lobby")});
   poll();
   // The last report said AP_UP; going missing is enough to turn the state to down and to start
   // the grace period.
   EXPECT_EQ(hall->getApState(), AP_DOWN);
   EXPECT_EQ(hall->getGracePeriodStart(), clock.now());
   EXPECT_TRUE(session.contains(L"\x7Fw      Access point hall is no longer reported by controller\r\n"));

   // The grace period began at the previous poll, so 71 of its 72 hours have now passed.
   clock.advance(71 * HOUR);
   poll();
   EXPECT_FALSE(hall->isDeleted());
   // In total 71 * 3600 + 3601 = 259201 seconds, one more than the 259200 of 72 hours, so the
   // check does not depend on how the exact limit is treated.
   clock.advance(HOUR + 1);
   poll();
   EXPECT_TRUE(hall->isDeleted());
   EXPECT_EQ(accessPointNames(), (std::vector<std::wstring>{L"lobby"}));
}

TEST_F(WirelessDomainTest, AnAccessPointReportedAgainRecoversFromItsGracePeriod)
{
   useBridge();
   report({TestAccessPointInfo(2, TestMac(2), AP_UP, L"hall")});
   poll();
   std::shared_ptr<AccessPoint> hall = domain->findAccessPointByMAC(TestMac(2));
   // An empty list is a successful read, so hall counts as missing and its grace period starts. A
   // failed read would not do that.
   report({});
   poll();
   ASSERT_NE(hall->getGracePeriodStart(), 0);
   // One hour is well within the 72, so the object still exists and can be matched again.
   clock.advance(HOUR);
   report({TestAccessPointInfo(2, TestMac(2), AP_UP, L"hall")});
   poll();
   // Zero means that no grace period is running. Were the old start kept, a later absence would be
   // measured from the wrong moment.
   EXPECT_EQ(hall->getGracePeriodStart(), 0);
   EXPECT_EQ(hall->getApState(), AP_UP);
}

TEST_F(WirelessDomainTest, WithoutRetentionAMissingAccessPointGoesInThatPoll)
{
   // Replaces the 72 hours from SetUp.
   ConfigWriteStr(L"Objects.AccessPoints.RetentionTime", L"0", true);
   useBridge();
   report({TestAccessPointInfo(1, TestMac(1), AP_UP, L"lobby"), TestAccessPointInfo(2, TestMac(2), AP_UP, L"hall")});
   poll();
   report({TestAccessPointInfo(1, TestMac(1), AP_UP, L"lobby")});
   poll();
   // The poll that first misses hall also deletes it, with no second poll needed.
   EXPECT_EQ(accessPointNames(), (std::vector<std::wstring>{L"lobby"}));
   EXPECT_TRUE(session.contains(L"\x7Fw      Access point hall deleted\r\n"));
}

TEST_F(WirelessDomainTest, AFailedBridgeReadRetiresNothing)
{
   // Without retention a single poll that took the failure for an empty list would delete lobby at
   // once, which makes the mistake visible here.
   ConfigWriteStr(L"Objects.AccessPoints.RetentionTime", L"0", true);
   useBridge();
   report({TestAccessPointInfo(1, TestMac(1), AP_UP, L"lobby")});
   poll();
   WirelessBridge().setAccessPoints(nullptr);
   poll();
   // The literal is split because e is a hexadecimal digit: in one piece it would be read as part
   // of the escape. The i and w of other messages are not, so those stay whole.
   EXPECT_TRUE(session.contains(L"\x7F"
                                L"e      Cannot retrieve access point list\r\n"));
   EXPECT_EQ(accessPointNames(), (std::vector<std::wstring>{L"lobby"}));
   // Not even a grace period has started, so a failed read does not bring a later retirement
   // closer.
   EXPECT_EQ(domain->findAccessPointByMAC(TestMac(1))->getGracePeriodStart(), 0);

   // A bridge no module offers is no list read either.
   domain->setCustomAttribute(L"wlanlink", SharedString(L"NOSUCHBRIDGE"), 0, StateChange::IGNORE);
   poll();
   EXPECT_TRUE(session.contains(L"\x7F"
                                L"e   Cannot find wireless controller bridge interface \"NOSUCHBRIDGE\"\r\n"));
   EXPECT_EQ(accessPointNames(), (std::vector<std::wstring>{L"lobby"}));
}

TEST_F(WirelessDomainTest, AControllerWhoseListReadFailsRetiresNoneOfItsAccessPoints)
{
   // No retention, so an access point wrongly taken for missing would be gone after one poll.
   ConfigWriteStr(L"Objects.AccessPoints.RetentionTime", L"0", true);
   ScriptedControllerDriver failingDriver, answeringDriver;
   auto failing = Insert(std::make_shared<Node>(L"wlc-1", Address(L"127.0.0.1"), 0));
   auto answering = Insert(std::make_shared<Node>(L"wlc-2", Address(L"127.0.0.1"), 0));
   // A node takes part as a controller through three things: the capability flag, a driver that
   // can list access points, and the link below the domain.
   for (const auto &[node, driver] : {std::pair{failing, &failingDriver}, std::pair{answering, &answeringDriver}})
   {
      node->setCapabilities(NC_IS_WIFI_CONTROLLER);
      node->setDriver(driver);
      ASSERT_TRUE(NetObj::linkObjects(domain, node));
   }
   failingDriver.accessPoints = {{1, TestMac(1), L"first"}};
   answeringDriver.accessPoints = {{2, TestMac(2), L"second"}, {3, TestMac(3), L"third"}};
   poll();
   EXPECT_EQ(accessPointNames(), (std::vector<std::wstring>{L"first", L"second", L"third"}));
   // Each access point remembers the node that reported it, which lets the poll judge missing ones
   // controller by controller.
   EXPECT_EQ(domain->findAccessPointByMAC(TestMac(1))->getControllerId(), failing->getId());

   // One controller now fails while the other answers with a shorter list, both within the same
   // poll.
   failingDriver.answers = false;
   answeringDriver.accessPoints = {{2, TestMac(2), L"second"}};
   poll();
   // The third access point goes because its own controller answered without it. The first stays
   // although nobody reported it, because its controller could not be read.
   EXPECT_EQ(accessPointNames(), (std::vector<std::wstring>{L"first", L"second"}));
   // The controller whose read fails is still counted.
   EXPECT_TRUE(session.contains(L"\x7Fi   2 wireless controllers in domain\r\n"));
}

TEST_F(WirelessDomainTest, StationsAndMetricsComeThroughTheBridge)
{
   useBridge();
   AccessPointInfo *record = TestAccessPointInfo(4, TestMac(4), AP_UP, L"lobby", L"SN-4");
   record->radioInterfaces.add(TestRadio(1, L"lobby-2g", 0x41));
   report({record});
   poll();
   std::shared_ptr<AccessPoint> lobby = domain->findAccessPointByMAC(TestMac(4));

   ObjectArray<WirelessStationInfo> stations(0, 16, Ownership::True);
   // Three stations, one for each known matching rule and one with the value 9, which the domain
   // does not know.
   for (int16_t policy : std::initializer_list<int16_t>{AP_MATCH_BY_SERIAL, AP_MATCH_BY_RFINDEX, 9})
   {
      auto station = new WirelessStationInfo();
      // The policy value makes each station's MAC address different.
      station->macAddr[5] = static_cast<uint8_t>(0x60 + policy);
      // Equal to the index of the access point's only radio, so the match by radio index can
      // succeed.
      station->rfIndex = 1;
      station->apMatchPolicy = policy;
      // The other stations carry a wrong serial number, so a match of theirs cannot have come from
      // it.
      wcscpy(station->apSerial, (policy == AP_MATCH_BY_SERIAL) ? L"SN-4" : L"SN-X");
      stations.add(station);
   }
   WirelessBridge().setStations(&stations);

   // The caller owns the returned list, hence the unique_ptr.
   std::unique_ptr<ObjectArray<WirelessStationInfo>> inDomain(domain->getWirelessStations());
   ASSERT_EQ(inDomain->size(), 3);
   EXPECT_EQ(inDomain->get(0)->apObjectId, lobby->getId());
   // The station was given only a radio index; the radio's name is filled in from the access
   // point.
   EXPECT_STREQ(inDomain->get(0)->rfName, L"lobby-2g");
   EXPECT_EQ(inDomain->get(1)->apObjectId, lobby->getId());
   EXPECT_EQ(inDomain->get(2)->apObjectId, 0u) << "an unknown rule finds no access point";

   std::unique_ptr<ObjectArray<WirelessStationInfo>> ofAccessPoint(lobby->getWirelessStations());
   ASSERT_NE(ofAccessPoint, nullptr);
   // One station, although the domain assigned two to lobby: this list is not simply the domain's
   // list filtered by apObjectId.
   ASSERT_EQ(ofAccessPoint->size(), 1);
   EXPECT_EQ(ofAccessPoint->get(0)->apObjectId, lobby->getId());
   OVCPMessage msg;
   EXPECT_TRUE(lobby->writeWsListToMessage(&msg));
   EXPECT_EQ(msg.getFieldAsUInt32(VID_NUM_ELEMENTS), 1u);
   EXPECT_EQ(msg.getFieldAsUInt32(VID_LIST_BASE + 4), lobby->getId());

   wchar_t value[64];
   EXPECT_EQ(lobby->getInternalMetric(L"wlanlink(Serial)", value, 64), DCE_SUCCESS);
   EXPECT_STREQ(value, L"SN-4");
   // An unknown name in the parentheses and a metric of another kind both end in the same code,
   // DCE_NOT_SUPPORTED.
   EXPECT_EQ(lobby->getInternalMetric(L"WLANLink(Nothing)", value, 64), DCE_NOT_SUPPORTED);
   EXPECT_EQ(lobby->getInternalMetric(L"Other.Metric", value, 64), DCE_NOT_SUPPORTED);

   // Without a bridge and without a controller there is no list.
   domain->deleteCustomAttribute(L"wlanlink");
   // Null means that no list could be had, which differs from an empty one. The message then gets
   // no element count at all, not a count of zero.
   EXPECT_EQ(lobby->getWirelessStations(), nullptr);
   OVCPMessage empty;
   EXPECT_FALSE(lobby->writeWsListToMessage(&empty));
   EXPECT_FALSE(empty.isFieldExist(VID_NUM_ELEMENTS));
}

TEST_F(WirelessDomainTest, TheStatusPollAsksTheBridgeForEveryManagedAccessPoint)
{
   useBridge();
   report({TestAccessPointInfo(1, TestMac(1), AP_UP, L"lobby"), TestAccessPointInfo(2, TestMac(2), AP_UP, L"hall")});
   poll();
   // hall is taken out of management while its last known state is AP_UP.
   domain->findAccessPointByMAC(TestMac(2))->setMgmtStatus(false);
   // Both states are scripted as down, so only the management status can explain a difference
   // after the poll. The access points are addressed by index, not by MAC address.
   WirelessBridge().setState(1, AP_DOWN);
   WirelessBridge().setState(2, AP_DOWN);
   PollerInfo poller(PollType::STATUS, domain);
   domain->statusPoll(&poller, &session, 1);
   EXPECT_EQ(domain->findAccessPointByMAC(TestMac(1))->getApState(), AP_DOWN);
   // Still the state from the configuration poll, because the bridge's new answer was not applied
   // to an unmanaged access point.
   EXPECT_EQ(domain->findAccessPointByMAC(TestMac(2))->getApState(), AP_UP);
   EXPECT_TRUE(session.contains(L"Status poll finished\r\n"));
}
