// Access points across a restart of the object store: the wireless domain's
// poll through the bridge module creates them, a later poll changes their
// radios, the syncer saves them and the restart finds them below their
// domain with their radios and state. Runs on SQLite and on the PostgreSQL
// test server.
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "store-restart.h"
#include "wireless-fixture.h"

#include <ovcore-classes-clock.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-objects-poller-info.h>
#include <ovcore-objects-lookup.h>

#include <ovsrvflags.h>

#include <gtest/gtest.h>

namespace
{
class AccessPointPersistenceTest : public testing::Test
{
 protected:
   void SetUp() override { SetServerFlag(AF_SINGLE_TABLE_PERF_DATA); }
   void TearDown() override
   {
      ResetObjectStore();
      ClearTables({L"object_properties", L"acl", L"object_containers", L"container_members", L"access_points", L"radios", L"dc_targets"});
   }

   static void poll(const std::shared_ptr<WirelessDomain> &domain)
   {
      PollerInfo poller(PollType::CONFIGURATION, domain);
      domain->configurationPoll(&poller, nullptr, 0);
   }
   static void report(AccessPointInfo *record)
   {
      ObjectArray<AccessPointInfo> list(0, 16, Ownership::True);
      list.add(record);
      WirelessBridge().setAccessPoints(&list);
   }
};
} // namespace

TEST_F(AccessPointPersistenceTest, RadiosReplacedByAPollAreFoundAfterARestart)
{
   ASSERT_TRUE(RestartObjectStore());
   WirelessBridge();
   auto domain = Insert(std::make_shared<WirelessDomain>(L"campus"));
   domain->setCustomAttribute(L"wlanlink", SharedString(L"TESTBRIDGE"), 0, StateChange::IGNORE);
   AccessPointInfo *first = TestAccessPointInfo(3, TestMac(3), AP_UP, L"lobby", L"SN-3");
   first->radioInterfaces.add(TestRadio(1, L"old-radio", 0x31));
   report(first);
   poll(domain);
   SaveEverything();

   AccessPointInfo *second = TestAccessPointInfo(3, TestMac(3), AP_UP, L"lobby", L"SN-3");
   second->radioInterfaces.add(TestRadio(1, L"lobby-2g", 0x31));
   second->radioInterfaces.add(TestRadio(2, L"lobby-5g", 0x32));
   report(second);
   poll(domain);
   std::shared_ptr<AccessPoint> original = domain->findAccessPointByMAC(TestMac(3));
   original->updateState(AP_UNPROVISIONED);
   original->updateState(AP_DOWN);
   uint32_t accessPointId = original->getId();
   uint32_t domainId = domain->getId();
   time_t downSince = original->getDownSince();
   SaveEverything();
   original.reset();
   domain.reset();

   ASSERT_TRUE(RestartObjectStore());
   auto loaded = std::static_pointer_cast<AccessPoint>(FindObjectById(accessPointId, OBJECT_ACCESSPOINT));
   ASSERT_NE(loaded, nullptr);
   EXPECT_STREQ(loaded->getName(), L"lobby");
   EXPECT_EQ(loaded->getMacAddress(), TestMac(3));
   EXPECT_EQ(loaded->getIndex(), 3u);
   EXPECT_EQ(loaded->getDomainId(), domainId);
   EXPECT_STREQ(loaded->getSerialNumber().cstr(), L"SN-3");
   EXPECT_STREQ(loaded->getVendor().cstr(), L"Vendor");
   EXPECT_EQ(loaded->getApState(), AP_DOWN);
   EXPECT_EQ(loaded->getPrevState(), AP_UP) << "a stored down state comes back with up before it";
   EXPECT_EQ(loaded->getDownSince(), downSince);
   StructArray<RadioInterfaceInfo> radios = loaded->getRadioInterfaces();
   ASSERT_EQ(radios.size(), 2);
   RadioInterfaceInfo expected = TestRadio(2, L"lobby-5g", 0x32);
   const RadioInterfaceInfo *radio = radios.get(0)->index == 2 ? radios.get(0) : radios.get(1);
   EXPECT_STREQ(radio->name, expected.name);
   EXPECT_EQ(memcmp(radio->bssid, expected.bssid, 6), 0);
   EXPECT_STREQ(radio->ssid, expected.ssid);
   EXPECT_EQ(radio->frequency, expected.frequency);
   EXPECT_EQ(radio->band, expected.band);
   EXPECT_EQ(radio->channel, expected.channel);
   EXPECT_EQ(radio->powerDBm, expected.powerDBm);
   EXPECT_EQ(radio->powerMW, expected.powerMW);
   EXPECT_EQ(radio->ifIndex, expected.ifIndex);

   auto loadedDomain = std::static_pointer_cast<WirelessDomain>(FindObjectById(domainId, OBJECT_WIRELESSDOMAIN));
   ASSERT_NE(loadedDomain, nullptr);
   EXPECT_EQ(loadedDomain->findAccessPointByMAC(TestMac(3)), loaded);

   // Deleting takes both rows with it.
   loaded->deleteObject();
   loaded.reset();
   SaveEverything();
   wchar_t query[128];
   swprintf(query, 128, L"SELECT count(*) FROM radios WHERE owner_id=%u", accessPointId);
   EXPECT_EQ(QueryValue(query), L"0");
   swprintf(query, 128, L"SELECT count(*) FROM access_points WHERE id=%u", accessPointId);
   EXPECT_EQ(QueryValue(query), L"0");
}

// The save runs inside the syncer's transaction: a radio the database
// refuses (a second one with the same index and BSSID) takes the whole save
// back, and the access point stays marked for the next one.
TEST_F(AccessPointPersistenceTest, ARefusedRadioTakesTheWholeSaveBack)
{
   ASSERT_TRUE(RestartObjectStore());
   auto accessPoint = Insert(std::make_shared<AccessPoint>(L"twin", 5, TestMac(5)));
   StructArray<RadioInterfaceInfo> radios;
   radios.add(TestRadio(1, L"first", 0x51));
   radios.add(TestRadio(1, L"again", 0x51));
   accessPoint->updateRadioInterfaces(radios);
   SaveEverything();

   wchar_t query[128];
   for (const wchar_t *format : {L"SELECT count(*) FROM access_points WHERE id=%u", L"SELECT count(*) FROM radios WHERE owner_id=%u",
                                 L"SELECT count(*) FROM object_properties WHERE object_id=%u"})
   {
      swprintf(query, 128, format, accessPoint->getId());
      EXPECT_EQ(QueryValue(query), L"0") << query;
   }
   EXPECT_NE(accessPoint->getModified() & CHANGE_RADIO_LIST, 0u);
}

namespace
{
// Past 2106 as well, where 32 bits without a sign end too.
time_t FarFuture()
{
   return static_cast<time_t>(INT64_C(4400000000));
}
} // namespace

TEST_F(AccessPointPersistenceTest, TimesPast2038ComeBackAfterARestart)
{
   ASSERT_TRUE(RestartObjectStore());
   SetClassesClock(FarFuture);
   auto accessPoint = Insert(std::make_shared<AccessPoint>(L"late", 6, TestMac(6)));
   accessPoint->updateState(AP_UP);
   accessPoint->markAsDisappeared();
   SetClassesClock(nullptr);
   ASSERT_EQ(accessPoint->getDownSince(), FarFuture());
   ASSERT_EQ(accessPoint->getGracePeriodStart(), FarFuture());
   uint32_t id = accessPoint->getId();
   SaveEverything();
   accessPoint.reset();

   ASSERT_TRUE(RestartObjectStore());
   auto loaded = std::static_pointer_cast<AccessPoint>(FindObjectById(id, OBJECT_ACCESSPOINT));
   ASSERT_NE(loaded, nullptr);
   EXPECT_EQ(loaded->getDownSince(), FarFuture());
   EXPECT_EQ(loaded->getGracePeriodStart(), FarFuture());
}
