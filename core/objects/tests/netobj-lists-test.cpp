// An object's lists: the port stop list from its own or its parents' and zone's, dashboards and
// URLs with their changes marked and announced, and the module data records the object owns.
#include "json-text.h"
#include "netobj-test-object.h"
#include "netobj-test-observers.h"

#include <ovcore-business-powerdomain.h>
#include <ovcore-business-room.h>
#include <ovcore-classes-cluster.h>
#include <ovcore-classes-collector.h>
#include <ovcore-classes-container.h>
#include <ovcore-classes-coolingzone.h>
#include <ovcore-classes-facility.h>
#include <ovcore-classes-roots.h>
#include <ovcore-classes-subnet.h>
#include <ovcore-classes-zone.h>
#include <ovcore-objects-insert.h>
#include <ovcore-objects-module-data.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// An object of any class whose own port stop list and zone the test gives;
// as a container or a subnet it passes its own list down, as those classes
// do.
class ListObject : public TestObject
{
 public:
   ListObject(uint32_t objectId, int objectClass, int32_t zoneUIN = 0) : TestObject(objectId, L"object", objectClass), m_zoneUIN(zoneUIN) {}

   int32_t getZoneUIN() const override { return m_zoneUIN; }
   bool passesPortStopListDown() const override
   {
      return (getObjectClass() == OBJECT_CONTAINER) || (getObjectClass() == OBJECT_SUBNET);
   }
   void setOwnPorts(const std::vector<PortStopEntry> &entries)
   {
      delete m_portStopList;
      m_portStopList = new StructArray<PortStopEntry>(entries.data(), static_cast<int>(entries.size()));
   }
   void clearModified() { m_modified = 0; }

 private:
   int32_t m_zoneUIN;
};

class ZoneWithPorts : public Zone
{
 public:
   ZoneWithPorts(int32_t uin, const std::vector<PortStopEntry> &entries) : Zone(uin, L"zone")
   {
      m_portStopList = new StructArray<PortStopEntry>(entries.data(), static_cast<int>(entries.size()));
   }
};

std::vector<uint16_t> Values(const IntegerArray<uint16_t> &ports)
{
   return std::vector<uint16_t>(ports.begin(), ports.end());
}

// A node below a container, a subnet, the network and the service root
// (the last two pass nothing down), the container itself below another
// container, and a zone of its own.
class PortStopList : public ::testing::Test
{
 protected:
   static constexpr int32_t ZONE_UIN = 71;

   void SetUp() override
   {
      container->setOwnPorts({{161, 'B'}});
      subnet->setOwnPorts({{162, 'U'}});
      network->setOwnPorts({{1001, 'B'}});
      serviceRoot->setOwnPorts({{1002, 'B'}});
      outerContainer->setOwnPorts({{22, 'T'}});
      for (const std::shared_ptr<ListObject> &parent : {container, subnet, network, serviceRoot})
         NetObj::linkObjects(parent, node);
      NetObj::linkObjects(outerContainer, container);
   }

   std::shared_ptr<ListObject> node = std::make_shared<ListObject>(10, OBJECT_NODE, ZONE_UIN);
   std::shared_ptr<ListObject> container = std::make_shared<ListObject>(11, OBJECT_CONTAINER);
   std::shared_ptr<ListObject> subnet = std::make_shared<ListObject>(12, OBJECT_SUBNET);
   std::shared_ptr<ListObject> network = std::make_shared<ListObject>(13, OBJECT_NETWORK);
   std::shared_ptr<ListObject> serviceRoot = std::make_shared<ListObject>(14, OBJECT_SERVICEROOT);
   std::shared_ptr<ListObject> outerContainer = std::make_shared<ListObject>(15, OBJECT_CONTAINER);
};

// The containers of devices pass their own list down; the roots, the zone
// and the devices themselves do not.
TEST(PortStopListClasses, TheContainersOfDevicesPassTheirListDown)
{
   const std::pair<std::shared_ptr<NetObj>, bool> cases[] = {
       {std::make_shared<Subnet>(), true},       {std::make_shared<Container>(), true},   {std::make_shared<Cluster>(), true},
       {std::make_shared<Collector>(), true},    {std::make_shared<Facility>(), true},    {std::make_shared<PowerDomain>(), true},
       {std::make_shared<CoolingZone>(), true},  {std::make_shared<Room>(), true},        {std::make_shared<Network>(), false},
       {std::make_shared<ServiceRoot>(), false}, {std::make_shared<Zone>(), false}};
   for (const auto &[object, passesDown] : cases)
      EXPECT_EQ(object->passesPortStopListDown(), passesDown) << object->getObjectClassNameW();
}

TEST_F(PortStopList, WithoutOwnListTheDirectParentsOfNetworkClassesAndTheZoneCount)
{
   auto zone = std::make_shared<ZoneWithPorts>(ZONE_UIN, std::vector<PortStopEntry>{{23, 'T'}, {161, 'U'}});
   NetObjInsert(zone, true, false);

   IntegerArray<uint16_t> tcp, udp;
   node->getEffectivePortStopList(&tcp, &udp);
   EXPECT_FALSE(node->hasOwnPortStopList());
   EXPECT_EQ(Values(tcp), (std::vector<uint16_t>{161, 23}));
   EXPECT_EQ(Values(udp), (std::vector<uint16_t>{161, 162, 161}));

   struct Case
   {
      uint16_t port;
      bool tcp;
      bool blocked;
   };
   const Case cases[] = {{161, true, true},  {161, false, true},  {162, false, true}, {162, true, false},
                         {23, true, true},   {23, false, false},  {22, true, false},  {1001, true, false},
                         {1002, false, false}};
   for (const Case &c : cases)
      EXPECT_EQ(node->isPortBlocked(c.port, c.tcp), c.blocked) << c.port << (c.tcp ? " TCP" : " UDP");

   IntegerArray<uint16_t> udpOnly;
   node->getEffectivePortStopList(nullptr, &udpOnly);
   EXPECT_EQ(Values(udpOnly), Values(udp));
}

TEST_F(PortStopList, AnOwnListEvenEmptyStandsAlone)
{
   node->setOwnPorts({{8080, 'T'}});
   IntegerArray<uint16_t> tcp, udp;
   node->getEffectivePortStopList(&tcp, &udp);
   EXPECT_EQ(Values(tcp), (std::vector<uint16_t>{8080}));
   EXPECT_TRUE(udp.isEmpty());

   node->setOwnPorts({});
   EXPECT_TRUE(node->hasOwnPortStopList());
   EXPECT_FALSE(node->isPortBlocked(161, true));
   EXPECT_FALSE(node->isPortBlocked(162, false));
}

TEST(Dashboards, EachIsAddedOnceAndEveryRealChangeIsMarkedAndAnnounced)
{
   RecordingSession session;
   auto object = std::make_shared<ListObject>(20, OBJECT_CONTAINER);
   EXPECT_TRUE(object->addDashboard(501));
   EXPECT_TRUE(object->addDashboard(502));
   EXPECT_EQ(object->getModified(), CHANGE_DASHBOARDS);
   EXPECT_EQ(session.noticedIds().size(), 2u);

   object->clearModified();
   EXPECT_FALSE(object->addDashboard(501));
   EXPECT_FALSE(object->removeDashboard(503));
   EXPECT_EQ(object->getModified(), 0u);
   EXPECT_EQ(session.noticedIds().size(), 2u);

   EXPECT_TRUE(object->removeDashboard(501));
   EXPECT_EQ(object->getModified(), CHANGE_DASHBOARDS);

   object->clearModified();
   IntegerArray<uint32_t> same;
   same.add(502);
   object->setDashboards(same);
   EXPECT_EQ(object->getModified(), CHANGE_DASHBOARDS);
   EXPECT_FALSE(object->addDashboard(502));
}

TEST(Urls, NewIdentifiersFollowTheHighestAndChangesKeepTheOrder)
{
   auto object = std::make_shared<ListObject>(21, OBJECT_CONTAINER);
   EXPECT_EQ(object->addURL("http://a/", "first"), 1u);
   for (int i = 0; i < 4; i++)
      object->addURL("http://b/", "");
   for (uint32_t id : {1u, 3u, 4u})
      EXPECT_TRUE(object->deleteURL(id));
   EXPECT_EQ(object->getModified(), CHANGE_URLS);
   EXPECT_EQ(object->addURL("http://c/", "six"), 6u);

   object->clearModified();
   EXPECT_FALSE(object->updateURL(4, "http://x/", ""));
   EXPECT_FALSE(object->deleteURL(4));
   EXPECT_EQ(object->getModified(), 0u);
   EXPECT_TRUE(object->updateURL(2, "http://\xC5\x9Bl\xC4\x85sk/", nullptr));
   EXPECT_EQ(object->getModified(), CHANGE_URLS);
   EXPECT_EQ(Dump(object->getURLsAsJson()), "[{\"id\":2,\"url\":\"http://\xC5\x9Bl\xC4\x85sk/\",\"description\":\"\"},"
                                "{\"id\":5,\"url\":\"http://b/\",\"description\":\"\"},"
                                "{\"id\":6,\"url\":\"http://c/\",\"description\":\"six\"}]");
}

class CountedModuleData : public ModuleData
{
 public:
   explicit CountedModuleData(int *destroyed) : m_destroyed(destroyed) {}
   ~CountedModuleData() override { (*m_destroyed)++; }

 private:
   int *m_destroyed;
};

TEST(ModuleDataRecords, TheObjectOwnsItsRecordsAndAReplacedOneIsDestroyed)
{
   int destroyed = 0;
   auto first = new CountedModuleData(&destroyed);
   auto second = new CountedModuleData(&destroyed);
   {
      auto object = std::make_shared<ListObject>(22, OBJECT_CONTAINER);
      EXPECT_EQ(object->getModuleData(L"inventory"), nullptr);
      object->setModuleData(L"inventory", first);
      object->setModuleData(L"inventory", second);
      EXPECT_EQ(destroyed, 1);
      EXPECT_EQ(object->getModuleData(L"inventory"), second);
      EXPECT_EQ(object->getModuleData(L"other"), nullptr);
      EXPECT_EQ(object->getModified(), 0u);
   }
   EXPECT_EQ(destroyed, 2);
}
} // namespace
