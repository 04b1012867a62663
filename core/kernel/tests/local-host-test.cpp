// The local host: the address it reports is one of its own usable unicast addresses, loopback and
// foreign ones are not local, and the system description names the machine and its system.
#include <ovcore-config-tools-localhost.h>

#include <gtest/gtest.h>
#include <ovinetaddr.h>

#include <sys/utsname.h>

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
