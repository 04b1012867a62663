// Sessions and attribute reads against the tests' responder: canned values
// and general statuses, the session's end, and malformed replies to
// RegisterSession and SendRRData.
#include "eip-frames.h"
#include "eip-responder.h"

#include <eipclient.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
// Opens real sessions to a responder on loopback and reads attributes through them. SetUp cans two
// values and one error status, connect makes the socket and registers the session, and read
// encodes a path and fetches the value. Tests that need a broken reply install a tamper for one
// command: before connect to spoil the registration, after it to spoil a read. Each test has its
// own responder, so its session counts start afresh.
class SessionTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      ASSERT_TRUE(responder.start());
      responder.setAttribute(1, 1, 7, {4, 'P', 'L', 'C', '5'});
      responder.setAttribute(0x300, 0x10000, 0x101, {0x78, 0x56, 0x34, 0x12});
      responder.setAttributeStatus(1, 1, 99, 0x14);
   }

   std::unique_ptr<EIP_Session> connect(EIP_Status *status)
   {
      SOCKET s = ConnectToHost(InetAddress::LOOPBACK, responder.port(), EIP_TEST_TIMEOUT_MS);
      // Not an ASSERT, since Google Test's fatal checks need a function returning void.
      EXPECT_NE(s, INVALID_SOCKET);
      // The socket passes to the session: no test closes it, and the tests expect it closed both
      // when a session ends and when registration is refused.
      return EIP_Session::connect(s, EIP_TEST_TIMEOUT_MS, status);
   }

   EIP_Status read(EIP_Session &session, uint32_t classId, uint32_t instance, uint32_t attribute, std::vector<uint8_t> *value)
   {
      CIP_EPATH path;
      CIP_EncodeAttributePath(classId, instance, attribute, &path);
      value->resize(1024);
      size_t size = value->size();
      // size goes in as the room in the buffer and comes back as the length of the value.
      EIP_Status status = session.getAttribute(path, value->data(), &size);
      // Any failure, a CIP error included, leaves the value empty, which is what the table of
      // canned reads compares with.
      value->resize(status.isSuccess() ? size : 0);
      return status;
   }

   EipResponder responder;
};
} // namespace

TEST_F(SessionTest, ReadsCannedValuesAndGeneralStatuses)
{
   EIP_Status status;
   std::unique_ptr<EIP_Session> session = connect(&status);
   ASSERT_NE(session, nullptr) << status.failureReason().cstr();
   EXPECT_NE(session->handle(), 0u);
   struct Case
   {
      uint32_t classId, instance, attribute;
      uint8_t generalStatus;
      std::vector<uint8_t> value;
   } cases[] = {
       {1, 1, 7, 0, {4, 'P', 'L', 'C', '5'}},
       {0x300, 0x10000, 0x101, 0, {0x78, 0x56, 0x34, 0x12}},
       {1, 1, 99, 0x14, {}},
       {1, 2, 7, 0x16, {}},
   };
   for (const Case &c : cases)
   {
      std::vector<uint8_t> value;
      // The local variable hides the method of the same name, so the call needs this->.
      EIP_Status read = this->read(*session, c.classId, c.instance, c.attribute, &value);
      // The call status covers the exchange alone. A device that answers 0x14 or 0x16 has still
      // answered, so the call succeeded and the refusal shows in generalStatus.
      EXPECT_EQ(read.callStatus, EIP_CALL_SUCCESS) << c.attribute;
      EXPECT_EQ(read.generalStatus, c.generalStatus) << c.attribute;
      EXPECT_EQ(value, c.value) << c.attribute;
   }
}

TEST_F(SessionTest, EndingTheSessionUnregistersItAndClosesTheSocket)
{
   EIP_Status status;
   std::unique_ptr<EIP_Session> session = connect(&status);
   ASSERT_NE(session, nullptr);
   // Destroying the session is what unregisters it, so it has to happen before the checks and not
   // at the end of the scope.
   session.reset();
   // Waits for the responder to see the connection end before its counts are read.
   EXPECT_TRUE(responder.waitUntilNoConnections(EIP_TEST_TIMEOUT_MS));
   EXPECT_EQ(responder.registeredSessions(), 1);
   EXPECT_EQ(responder.unregisteredSessions(), 1);
}

TEST_F(SessionTest, AValueLargerThanTheBufferIsAMalformedResponse)
{
   // One byte more than the 1024 that read offers, the smallest value that cannot fit.
   responder.setAttribute(4, 1, 3, std::vector<uint8_t>(1025, 0x5A));
   EIP_Status status;
   std::unique_ptr<EIP_Session> session = connect(&status);
   ASSERT_NE(session, nullptr);
   std::vector<uint8_t> value;
   EXPECT_EQ(read(*session, 4, 1, 3, &value).callStatus, EIP_CALL_BAD_RESPONSE);
}

TEST_F(SessionTest, AnEmptyValueFitsABufferOfNoSize)
{
   responder.setAttribute(4, 1, 5, {});
   EIP_Status status;
   std::unique_ptr<EIP_Session> session = connect(&status);
   ASSERT_NE(session, nullptr);
   CIP_EPATH path;
   CIP_EncodeAttributePath(4, 1, 5, &path);
   size_t size = 0;
   // A null buffer is accepted here because its size is 0 and the value has no bytes to store.
   EXPECT_TRUE(session->getAttribute(path, nullptr, &size).isSuccess());
   EXPECT_EQ(size, 0u);
}

// A refused registration leaves no socket open.
TEST_F(SessionTest, MalformedRegistrationRepliesAreErrors)
{
   const EipMalformedReply cases[] = {
       {"closed inside the header", [](std::vector<uint8_t> &f) { f.resize(20); }, EIP_CALL_COMM_ERROR},
       {"session handle 0", [](std::vector<uint8_t> &f) { std::fill(f.begin() + 4, f.begin() + 8, 0); }, EIP_CALL_BAD_RESPONSE},
       {"reply to another command", [](std::vector<uint8_t> &f) { SetFrameUInt16(f, 0, 0x0066); }, EIP_CALL_BAD_RESPONSE},
       {"unsupported protocol version", [](std::vector<uint8_t> &f) { f[8] = 0x69; }, EIP_CALL_ENCAPSULATION_ERROR},
   };
   for (const EipMalformedReply &c : cases)
   {
      // Set before connect, as 0x0065 is the RegisterSession command that connect sends.
      responder.setTamper(0x0065, c.tamper);
      EIP_Status status;
      EXPECT_EQ(connect(&status), nullptr) << c.name;
      EXPECT_EQ(status.callStatus, c.callStatus) << c.name;
      EXPECT_TRUE(responder.waitUntilNoConnections(EIP_TEST_TIMEOUT_MS)) << c.name;
   }
}

// Data offsets: item count 30, null address item 32, unconnected data item
// type 36 and length 38, CIP reply 40 (service, reserved, general status,
// extended status size).
TEST_F(SessionTest, MalformedAttributeRepliesAreErrors)
{
   // The read fetches the 5-byte value of 1.1.7, so the CIP reply is 4 header bytes and 5 of data.
   // An extended status size of 8 at offset 43 therefore runs past its end.
   const EipMalformedReply cases[] = {
       {"closed inside the header", [](std::vector<uint8_t> &f) { f.resize(12); }, EIP_CALL_COMM_ERROR},
       {"closed before the data ends", [](std::vector<uint8_t> &f) { f.pop_back(); }, EIP_CALL_COMM_ERROR},
       {"another session's reply", [](std::vector<uint8_t> &f) { f[4] ^= 0x01; }, EIP_CALL_BAD_RESPONSE},
       {"session refused", [](std::vector<uint8_t> &f) { f[8] = 0x64; }, EIP_CALL_ENCAPSULATION_ERROR},
       {"no item count", [](std::vector<uint8_t> &f) { CutFrameData(f, 7); }, EIP_CALL_BAD_RESPONSE},
       {"no items", [](std::vector<uint8_t> &f) { SetFrameUInt16(f, 30, 0); }, EIP_CALL_BAD_RESPONSE},
       {"no unconnected data item", [](std::vector<uint8_t> &f) { SetFrameUInt16(f, 36, 0x00B1); }, EIP_CALL_BAD_RESPONSE},
       {"item longer than the data", [](std::vector<uint8_t> &f) { f[38]++; }, EIP_CALL_BAD_RESPONSE},
       {"CIP reply shorter than its header",
        [](std::vector<uint8_t> &f)
        {
           // 16 data bytes reach offset 40, where the CIP reply starts, and 3 more leave out its
           // extended status size. The item length is set to 3 so that the item itself still fits
           // the data.
           CutFrameData(f, 16 + 3);
           SetFrameUInt16(f, 38, 3);
        },
        EIP_CALL_BAD_RESPONSE},
       {"reply to another service", [](std::vector<uint8_t> &f) { f[40] = 0x81; }, EIP_CALL_BAD_RESPONSE},
       {"extended status past the reply", [](std::vector<uint8_t> &f) { f[43] = 8; }, EIP_CALL_BAD_RESPONSE},
   };
   for (const EipMalformedReply &c : cases)
   {
      responder.clearTampers();
      EIP_Status status;
      std::unique_ptr<EIP_Session> session = connect(&status);
      ASSERT_NE(session, nullptr) << c.name;
      // Set once the session exists, so that registration goes through untouched and only the
      // SendRRData reply, command 0x006F, is spoiled.
      responder.setTamper(0x006F, c.tamper);
      std::vector<uint8_t> value;
      EXPECT_EQ(read(*session, 1, 1, 7, &value).callStatus, c.callStatus) << c.name;
   }
}
