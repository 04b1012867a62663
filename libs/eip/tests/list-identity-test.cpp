// List Identity against the tests' responder: the identity it reports,
// and every way its reply can be cut short or malformed.
#include "eip-frames.h"
#include "eip-responder.h"

#include <eipclient.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
// Runs EIP_ListIdentity over loopback against a live responder and checks either the decoded
// identity or the status of a failed call. Google Test builds a new fixture for each test, so an
// identity, silence or tamper set on the responder lasts for one test. A test shapes the responder
// first, then makes the call, then checks the result: failures are expected to give null, and a
// returned identity is the caller's to release with MemFree.
class ListIdentityTest : public testing::Test
{
 protected:
   void SetUp() override { ASSERT_TRUE(responder.start()); }

   CIP_Identity *listIdentity(EIP_Status *status)
   {
      return EIP_ListIdentity(InetAddress::LOOPBACK, responder.port(), EIP_TEST_TIMEOUT_MS, status);
   }

   EipResponder responder;
};
} // namespace

TEST_F(ListIdentityTest, ReportsEveryFieldOfTheDevice)
{
   EipResponderIdentity device;
   device.vendor = 0x0123;
   // The first octet is the top byte: 0x0A000105 is 0A.00.01.05, which the identity must give back
   // as 10.0.1.5.
   device.address = 0x0A000105;
   device.port = 2222;
   responder.setIdentity(device);
   EIP_Status status;
   CIP_Identity *identity = listIdentity(&status);
   ASSERT_NE(identity, nullptr) << status.failureReason().cstr();
   EXPECT_TRUE(status.isSuccess());
   EXPECT_EQ(identity->vendor, 0x0123);
   EXPECT_EQ(identity->deviceType, device.deviceType);
   EXPECT_EQ(identity->productCode, device.productCode);
   EXPECT_EQ(identity->productRevisionMajor, device.revisionMajor);
   EXPECT_EQ(identity->productRevisionMinor, device.revisionMinor);
   EXPECT_EQ(identity->serialNumber, device.serialNumber);
   EXPECT_STREQ(identity->productName, L"1756-L61/B LOGIX5561");
   EXPECT_EQ(identity->ipAddress.toString(), String(L"10.0.1.5"));
   EXPECT_EQ(identity->tcpPort, 2222);
   EXPECT_EQ(identity->protocolVersion, 1);
   EXPECT_EQ(identity->status, device.status);
   EXPECT_EQ(identity->state, device.state);
   MemFree(identity);
}

TEST_F(ListIdentityTest, NoListenerIsAConnectFailure)
{
   // Read while the responder still listens. The call below bypasses listIdentity, which would ask
   // for the port after the stop.
   uint16_t port = responder.port();
   responder.stop();
   EIP_Status status;
   EXPECT_EQ(EIP_ListIdentity(InetAddress::LOOPBACK, port, EIP_TEST_TIMEOUT_MS, &status), nullptr);
   EXPECT_EQ(status.callStatus, EIP_CALL_CONNECT_FAILED);
}

TEST_F(ListIdentityTest, ASilentDeviceTimesOut)
{
   responder.setSilent(true);
   EIP_Status status;
   // No reply ever comes, so the call lasts as long as its timeout; 200 ms keeps that wait short.
   EXPECT_EQ(EIP_ListIdentity(InetAddress::LOOPBACK, responder.port(), 200, &status), nullptr);
   EXPECT_EQ(status.callStatus, EIP_CALL_TIMEOUT);
}

// Data offsets: item count 24, item type 26, item length 28, item body 30
// (name length at 62, name from 63).
TEST_F(ListIdentityTest, MalformedRepliesAreErrors)
{
   // A reply that ends before its promised length is a communication error, a complete one whose
   // contents do not fit is a bad response, and a nonzero status at header offset 8 is an
   // encapsulation error.
   const EipMalformedReply cases[] = {
       {"closed inside the header", [](std::vector<uint8_t> &f) { f.resize(10); }, EIP_CALL_COMM_ERROR},
       {"closed before the data ends", [](std::vector<uint8_t> &f) { f.pop_back(); }, EIP_CALL_COMM_ERROR},
       {"reply to another command", [](std::vector<uint8_t> &f) { SetFrameUInt16(f, 0, 0x0004); }, EIP_CALL_BAD_RESPONSE},
       {"refused by the device", [](std::vector<uint8_t> &f) { f[8] = 0x01; }, EIP_CALL_ENCAPSULATION_ERROR},
       {"no item count", [](std::vector<uint8_t> &f) { CutFrameData(f, 1); }, EIP_CALL_BAD_RESPONSE},
       {"no items", [](std::vector<uint8_t> &f) { SetFrameUInt16(f, 24, 0); }, EIP_CALL_BAD_RESPONSE},
       {"item header cut", [](std::vector<uint8_t> &f) { CutFrameData(f, 4); }, EIP_CALL_BAD_RESPONSE},
       {"item of another type", [](std::vector<uint8_t> &f) { SetFrameUInt16(f, 26, 0x0086); }, EIP_CALL_BAD_RESPONSE},
       {"item longer than the data", [](std::vector<uint8_t> &f) { f[28]++; }, EIP_CALL_BAD_RESPONSE},
       {"item too short for its fields",
        [](std::vector<uint8_t> &f)
        {
           // Keeps the 6 bytes of count, type and length plus 20 of the body. The name length sits
           // at body offset 62 - 30 = 32, out of reach. The item length becomes 20 too, or the
           // case would only repeat the item longer than the data.
           CutFrameData(f, 6 + 20);
           SetFrameUInt16(f, 28, 20);
        },
        EIP_CALL_BAD_RESPONSE},
       {"name longer than the item", [](std::vector<uint8_t> &f) { f[62] = 200; }, EIP_CALL_BAD_RESPONSE},
       {"no state after the name",
        [](std::vector<uint8_t> &f)
        {
           // Drops the last byte, the state, and lowers the item length by one to match, so that
           // the name still fits and the state alone is missing.
           CutFrameData(f, f.size() - 24 - 1);
           f[28]--;
        },
        EIP_CALL_BAD_RESPONSE},
   };
   for (const EipMalformedReply &c : cases)
   {
      responder.setTamper(0x0063, c.tamper);
      EIP_Status status;
      CIP_Identity *identity = listIdentity(&status);
      EXPECT_EQ(identity, nullptr) << c.name;
      EXPECT_EQ(status.callStatus, c.callStatus) << c.name;
      MemFree(identity);
   }
}
