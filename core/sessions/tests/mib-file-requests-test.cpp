// The compiled MIB file requests over a real connection to a session of the system user: the
// build time and size of a file the SNMP library wrote into the test's data folder, the mapped
// errors of a missing and a damaged file, and the download as file-data messages alone.
#include "core-db-environment.h"
#include "data-folder-session-test.h"

#include <ovcp-codes.h>
#include <ovcp-crypto.h>
#include <ovcp-fields.h>
#include <ovdirs.h>
#include <ovrcc.h>
#include <ovshutdown.h>
#include <ovsnmp-mib.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace
{
// SetUp deletes the compiled file before each test while the folder stays for the suite, so a test
// meets a missing file until it writes one itself.
class MIBFileRequestsTest : public DataFolderSessionTest
{
 protected:
   static void SetUpTestSuite() { startWithDataFolder("mib"); }
   void SetUp() override { unlink(path().c_str()); }

   static std::string path() { return s_dataFolder + "/orvane.cmib"; }
   // The iterator pair widens char by char without decoding, which gives the right path as long as
   // the folder name is plain ASCII.
   static std::wstring widePath()
   {
      const std::string narrow = path();
      return std::wstring(narrow.begin(), narrow.end());
   }
   // A file that cannot be opened yields an empty string here, not an error.
   static std::string content()
   {
      std::ifstream file(path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << file.rdbuf();
      return bytes.str();
   }
   // A tree of a few hundred objects, so that the file spans several chunks.
   static void writeCompiledFile()
   {
      SNMP_MIBObject root;
      for (uint32_t i = 1; i <= 400; i++)
         root.addChild(new SNMP_MIBObject(i, (L"object" + std::to_wstring(i)).c_str(), 0, 0, 0,
                                          (L"Description of object " + std::to_wstring(i)).c_str(), nullptr, nullptr, nullptr, nullptr));
      std::wstring file = widePath();
      // ASSERT_EQ needs a function returning void, and a failure leaves only this helper, not the
      // test that called it.
      ASSERT_EQ(SnmpSaveMIBTree(file.c_str(), &root, 0), 0u);
   }
};

TEST_F(MIBFileRequestsTest, TheBuildTimeAndSizeOrTheMappedError)
{
   std::unique_ptr<ConnectedSession> session;
   ASSERT_EQ(connectEncrypted(session), static_cast<uint32_t>(RCC_SUCCESS));
   // Every call takes a new request id on the same connection, so the three replies show that the
   // session looks at the file again for each request.
   auto timestampReply = [this]
   {
      OVCPMessage request(CMD_GET_MIB_TIMESTAMP, client.newRequestId());
      return client.request(&request);
   };

   std::unique_ptr<OVCPMessage> missing = timestampReply();
   ASSERT_NE(missing, nullptr);
   EXPECT_EQ(missing->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_FILE_CREATE_FAILED));
   EXPECT_FALSE(missing->isFieldExist(VID_TIMESTAMP));
   EXPECT_FALSE(missing->isFieldExist(VID_FILE_SIZE));

   // The temporary stream is destroyed at the end of this statement, which flushes and closes the
   // file before the next request reads it.
   std::ofstream(path(), std::ios::binary) << "not a compiled MIB file at all";
   std::unique_ptr<OVCPMessage> damaged = timestampReply();
   ASSERT_NE(damaged, nullptr);
   EXPECT_EQ(damaged->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_BAD_MIB_FILE));
   EXPECT_FALSE(damaged->isFieldExist(VID_TIMESTAMP));

   writeCompiledFile();
   std::wstring file = widePath();
   uint32_t built = 0;
   // The expected time is read back from the file through the library, so the comparison does not
   // depend on the clock at the moment of writing.
   ASSERT_EQ(SnmpGetMIBTreeTimestamp(file.c_str(), &built), 0u);
   std::unique_ptr<OVCPMessage> good = timestampReply();
   ASSERT_NE(good, nullptr);
   EXPECT_EQ(good->getFieldAsUInt32(VID_RCC), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(good->getFieldAsUInt32(VID_TIMESTAMP), built);
   EXPECT_EQ(good->getFieldAsUInt64(VID_FILE_SIZE), content().size());
}

TEST_F(MIBFileRequestsTest, TheFileArrivesAsFileDataAloneAndUncompressed)
{
   writeCompiledFile();
   std::unique_ptr<ConnectedSession> session;
   ASSERT_EQ(connectEncrypted(session), static_cast<uint32_t>(RCC_SUCCESS));
   // The id is kept because all messages of the download are awaited under it.
   uint32_t requestId = client.newRequestId();
   ASSERT_TRUE(client.send(OVCPMessage(CMD_GET_MIB_FILE, requestId)));

   std::string received;
   // The loop ends at the message flagged as end of file; a null reply or a message with another
   // code fails the test instead of waiting on.
   for (;;)
   {
      std::unique_ptr<OVCPMessage> msg = client.waitForReply(requestId);
      ASSERT_NE(msg, nullptr) << "the file ended with MF_END_OF_FILE";
      ASSERT_EQ(msg->getCode(), CMD_FILE_DATA) << "no other message under the request's id";
      EXPECT_FALSE(msg->isCompressedStream()) << "the session did not ask for compression";
      // Data is appended before the flag is examined, since the last message may carry bytes too.
      received.append(reinterpret_cast<const char *>(msg->getBinaryData()), msg->getBinaryDataSize());
      if (msg->isEndOfFile())
         break;
   }
   EXPECT_EQ(received, content());
}
} // namespace
