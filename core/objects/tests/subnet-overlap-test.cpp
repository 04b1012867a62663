// Subnets that overlap a new network: containing it, inside it, equal or
// apart, within the zone with zoning on and across zones with it off.
#include "lookup-tree.h"

#include <ovcore-classes-subnet.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace
{
class SubnetOverlapTest : public ZonedStoreTest
{
 protected:
   void SetUp() override
   {
      ZonedStoreTest::SetUp();
      Insert(std::make_shared<Zone>(5, L"branch"));
      addSubnet(L"wide", Address(L"10.1.0.0", 16), 0);
      addSubnet(L"small", Address(L"10.2.3.0", 24), 0);
      addSubnet(L"branch", Address(L"10.1.128.0", 24), 5);
   }

   void addSubnet(const wchar_t *name, const InetAddress &network, int32_t zoneUIN)
   {
      auto subnet = Insert(std::make_shared<Subnet>(name, network, zoneUIN));
      m_names[subnet->getId()] = name;
   }

   std::set<std::wstring> overlapping(const InetAddress &network, int32_t zoneUIN)
   {
      std::unique_ptr<IntegerArray<uint32_t>> ids(GetOverlappingSubnets(network, zoneUIN));
      std::set<std::wstring> names;
      for (int i = 0; i < ids->size(); i++)
         names.insert(m_names.at(ids->get(i)));
      return names;
   }

 private:
   std::map<uint32_t, std::wstring> m_names;
};
} // namespace

TEST_P(SubnetOverlapTest, FindsTheSubnetsThatContainOrLieInsideTheNetwork)
{
   bool zoning = GetParam();
   struct Case
   {
      const wchar_t *network;
      int maskBits;
      int32_t zoneUIN;
      std::set<std::wstring> withZoning;
      std::set<std::wstring> withoutZoning;
   } cases[] = {
       {L"10.1.2.0", 24, 0, {L"wide"}, {L"wide"}},
       {L"10.0.0.0", 8, 0, {L"wide", L"small"}, {L"wide", L"small", L"branch"}},
       {L"10.2.3.0", 24, 0, {L"small"}, {L"small"}},
       {L"10.2.3.128", 25, 0, {L"small"}, {L"small"}},
       {L"10.1.128.0", 25, 5, {L"branch"}, {L"wide", L"branch"}},
       {L"10.1.0.0", 17, 5, {}, {L"wide"}},
       {L"10.3.0.0", 16, 0, {}, {}},
       {L"10.2.4.0", 24, 0, {}, {}},
       {L"10.1.0.0", 16, 9, {}, {L"wide", L"branch"}},
       {L"2001:db8::", 32, 0, {}, {}},
   };
   for (const Case &c : cases)
      EXPECT_EQ(overlapping(Address(c.network, c.maskBits), c.zoneUIN), zoning ? c.withZoning : c.withoutZoning)
          << c.network << "/" << c.maskBits << " zone " << c.zoneUIN;
}

INSTANTIATE_TEST_SUITE_P(Zoning, SubnetOverlapTest, testing::Bool(), ZoningName);
