// The local host: the address it reports is one of its own usable unicast addresses (the first
// in interface order that no rule excludes), loopback and foreign ones are not local, and the
// system description names the machine and its system.
#include <ovcore-kernel-localhost.h>

#include <ovsrvndd.h>

#include <gtest/gtest.h>
#include <ovinetaddr.h>

#include <sys/utsname.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
TEST(LocalHost, ChosenAddressIsALocalUsableUnicastAddress)
{
   String text = GetLocalIpAddress();
   if (text.isEmpty())
      GTEST_SKIP() << "no interface other than loopback";
   InetAddress address = InetAddress::parse(text.cstr());
   ASSERT_TRUE(address.isValid());
   EXPECT_TRUE(address.isValidUnicast());
   EXPECT_TRUE(IsLocalAddress(address));
}

// Interfaces of (type, addresses); an address "a/n" has the prefix length n.
std::unique_ptr<InterfaceList> Interfaces(std::initializer_list<std::pair<uint32_t, std::vector<const char *>>> interfaces)
{
   auto list = std::make_unique<InterfaceList>();
   uint32_t index = 1;
   for (const auto &[type, addresses] : interfaces)
   {
      auto info = new InterfaceInfo(index++);
      info->type = type;
      for (const char *text : addresses)
      {
         std::string address(text);
         size_t slash = address.find('/');
         InetAddress parsed = InetAddress::parse(address.substr(0, slash).c_str());
         if (slash != std::string::npos)
            parsed.setMaskBits(std::stoi(address.substr(slash + 1)));
         info->ipAddrList.add(parsed);
      }
      list->add(info);
   }
   return list;
}

TEST(LocalHost, TheFirstAddressNoRuleExcludesIsChosenWithItsPrefix)
{
   struct Case
   {
      const char *what;
      std::unique_ptr<InterfaceList> interfaces;
      const char *expected; // null: none qualifies
   } cases[] = {
       {"loopback interface skipped", Interfaces({{24, {"10.9.9.9/8"}}, {6, {"192.0.2.7/24"}}}), "192.0.2.7"},
       {"excluded IPv4 ranges",
        Interfaces({{6, {"0.0.0.0", "127.0.0.2", "224.0.0.1", "239.1.1.1", "255.255.255.255", "169.254.3.4", "198.51.100.1/25"}}}),
        "198.51.100.1"},
       {"excluded IPv6 ranges", Interfaces({{6, {"::", "::1", "ff02::1", "fe80::1", "febf::1", "2001:db8::5/64"}}}), "2001:db8::5"},
       {"interface order, then address order", Interfaces({{6, {"fe80::2", "2001:db8::9/64"}}, {6, {"192.0.2.1/24"}}}), "2001:db8::9"},
       {"fec0::/10 is not link-local", Interfaces({{6, {"fec0::1/64"}}}), "fec0::1"},
       {"nothing usable", Interfaces({{6, {"169.254.0.1", "fe80::1"}}, {24, {"127.0.0.1"}}}), nullptr},
   };
   for (const Case &c : cases)
   {
      InetAddress chosen = FirstUsableLocalAddress(*c.interfaces);
      if (c.expected == nullptr)
      {
         EXPECT_FALSE(chosen.isValid()) << c.what;
         continue;
      }
      EXPECT_TRUE(chosen.equals(InetAddress::parse(c.expected))) << c.what << ": " << chosen.toString().cstr();
   }
   EXPECT_EQ(FirstUsableLocalAddress(*cases[1].interfaces).getMaskBits(), 25);
   EXPECT_EQ(FirstUsableLocalAddress(*cases[2].interfaces).getMaskBits(), 64);
}

TEST(LocalHost, LoopbackAndForeignAddressesAreNotLocal)
{
   for (const char *text : {"127.0.0.1", "::1", "203.0.113.55", "0.0.0.0"})
      EXPECT_FALSE(IsLocalAddress(InetAddress::parse(text))) << text;
   EXPECT_FALSE(IsLocalAddress(InetAddress()));
}

TEST(LocalHost, DescriptionNamesTheMachineAndItsSystem)
{
   struct utsname info;
   ASSERT_EQ(uname(&info), 0);
   wchar_t buffer[512];
   GetServerSystemDescription(buffer, 512);
   std::wstring expected =
       String(info.nodename).cstr() + std::wstring(L" ") + String(info.sysname).cstr() + L" " + String(info.release).cstr();
   EXPECT_EQ(std::wstring(buffer).rfind(expected, 0), 0u);

   wchar_t small[5];
   GetServerSystemDescription(small, 5);
   EXPECT_EQ(wcslen(small), 4u);
}
} // namespace
