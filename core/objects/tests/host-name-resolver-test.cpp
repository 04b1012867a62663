// Host names resolved for a zone: address texts as they stand, whatever the
// zone, and names on the server host outside zones. (What a zone's names
// resolve to depends on a setting, and settings need a database.)
#include "lookup-tree.h"

#include <ovcore-config-tools-resolver.h>

#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <sys/socket.h>

TEST(HostNameResolver, AddressTextsStandAndNamesResolveOnTheServerHostOutsideZones)
{
   EXPECT_TRUE(ResolveHostName(5, L"10.0.0.5", AF_INET6).equals(Address(L"10.0.0.5"))) << "an address text is no name";
   EXPECT_TRUE(ResolveHostName(0, L"localhost", AF_INET).equals(Address(L"127.0.0.1")));
   EXPECT_FALSE(ResolveHostName(0, L"no-such-host.invalid", AF_INET).isValid());

   SetServerFlag(AF_ENABLE_ZONING);
   EXPECT_TRUE(ResolveHostName(0, L"localhost", AF_INET).isValid()) << "zone 0 is the server's own";
   EXPECT_TRUE(ResolveHostName(7, L"10.1.2.3", 0).equals(Address(L"10.1.2.3")));
   ClearServerFlag(AF_ENABLE_ZONING);
}
