// The PING3 driver: a low rating for anything, the device check by its own
// object, and its one interface from the vendor objects, asked with three
// retries whatever the library's default.
#include "ping3.h"
#include "driver-test-context.h"
#include "loopback-socket.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace
{
TEST(Ping3, OneInterfaceFromTheVendorObjects)
{
   REQUIRE_SNMP_PEER();
   Ping3Driver driver;
   // The id belongs to another vendor's subtree, and the rating is the same 63: the id is not
   // used, so isDeviceSupported has to make the decision.
   EXPECT_EQ(63, driver.isPotentialDevice(SNMP_ObjectId::parse(L".1.3.6.1.4.1.9")));
   EXPECT_STREQ(L".1.3.6.1.4.1.35160.1.1.0", driver.getCustomTestOID());

   auto transport = RecordedDevice("ping3");
   DriverTestContext context(transport.get());
   EXPECT_TRUE(driver.isDeviceSupported(&context, SNMP_ObjectId::parse(L".1.3.6.1.4.1.9")));
   std::unique_ptr<InterfaceList> interfaces(driver.getInterfaces(&context, nullptr, nullptr, false));
   ASSERT_NE(nullptr, interfaces);
   ASSERT_EQ(1, interfaces->size());
   const InterfaceInfo *f = interfaces->get(0);
   // The index is the driver's own constant, not something read from the device.
   EXPECT_EQ(1u, f->index);
   EXPECT_STREQ(L"eth0", f->name);
   EXPECT_EQ(6u, f->type);
   EXPECT_TRUE(f->isPhysicalPort);
   EXPECT_EQ(L"00:1E:2A:33:44:55", std::wstring(MacAddress(f->macAddr, 6).toString().cstr()));
   ASSERT_EQ(1, f->ipAddrList.size());
   EXPECT_EQ(L"192.168.1.10", std::wstring(f->ipAddrList.get(0).toString().cstr()));
   // The vendor MIB gives the mask as four raw bytes; 24 shows that they were turned into a prefix
   // length in the right byte order.
   EXPECT_EQ(24, f->ipAddrList.get(0).getMaskBits());

   auto shortMac = RecordedDevice("ping3-short-mac");
   DriverTestContext shortContext(shortMac.get());
   EXPECT_FALSE(driver.isDeviceSupported(&shortContext, SNMP_ObjectId::parse(L".1.3.6.1.4.1.9")));
   // The driver wants exactly 4, 4 and 6 bytes for address, mask and MAC address. Anything else
   // must give no list at all, not an interface with half its data.
   EXPECT_EQ(nullptr, driver.getInterfaces(&shortContext, nullptr, nullptr, false));
}

// A device that never answers: each datagram the driver sends is one try.
TEST(Ping3, TheInterfaceRequestIsRetriedThreeTimesWhateverTheDefault)
{
   uint16_t silentPort = 0;
   // The socket is bound but never answers. Requests pile up in its receive queue, where they can
   // be counted after the driver has given up.
   int silent = BindUdpOnLoopback(&silentPort);
   ASSERT_GE(silent, 0);
   SNMP_UDPTransport transport;
   ASSERT_EQ(SNMP_ERR_SUCCESS, transport.createUDPTransport(InetAddress(INADDR_LOOPBACK), silentPort));
   DriverTestContext context(&transport);

   // These defaults are global to the library, so they are saved here and put back at the end for
   // the tests that run later.
   uint32_t savedTimeout = SnmpGetDefaultTimeout();
   int savedRetries = SnmpGetDefaultRetryCount();
   // Twelve sends go unanswered in this test, four for each default, and each one waits for its
   // timeout, hence the short value.
   SnmpSetDefaultTimeout(50);
   // Values on both sides of the driver's own 3, so that taking the larger or the smaller of the
   // two counts would fail: with 5 the larger would give six sends, with 0 the smaller would give
   // one.
   for (int defaultRetries : {0, 1, 5})
   {
      SnmpSetDefaultRetryCount(defaultRetries);
      Ping3Driver driver;
      EXPECT_EQ(nullptr, driver.getInterfaces(&context, nullptr, nullptr, false));
      int sends = 0;
      char datagram[2048];
      // MSG_DONTWAIT makes recv fail once the queue is empty, where a blocking call would hang.
      // Draining the queue also lets the next pass count from zero.
      while (recv(silent, datagram, sizeof(datagram), MSG_DONTWAIT) > 0)
         sends++;
      // The first send plus three retries.
      EXPECT_EQ(4, sends) << "library default " << defaultRetries;
   }
   SnmpSetDefaultRetryCount(savedRetries);
   SnmpSetDefaultTimeout(savedTimeout);
   close(silent);
}
} // namespace
