// A file of a file-delivery policy downloaded over a real connection to a
// session of the system user, from the policy file store of a data folder
// of the test's own: the file arrives under the request's id before the
// reply, and a file missing from the store sends no data.
#include "core-db-environment.h"
#include "data-folder-session-test.h"
#include "lookup-tree.h"

#include <ovcore-classes-template.h>
#include <ovcore-comm-file-delivery-policy.h>
#include <ovcore-objects.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
std::filesystem::path StorePath(const uuid &fileGuid)
{
   return std::filesystem::path(GetPolicyFilePath(fileGuid).cstr());
}

class PolicyFileDownloadTest : public DataFolderSessionTest
{
 protected:
   static void SetUpTestSuite() { startWithDataFolder("policy-file"); }

   void SetUp() override
   {
      InitObjects();
      tmpl = Insert(std::make_shared<Template>(L"delivery"));
   }
   void TearDown() override
   {
      tmpl.reset();
      ResetObjectStore();
   }

   // A file-delivery policy of the template that names one file.
   uuid createPolicy(const uuid &fileGuid)
   {
      char guidText[64];
      std::string content = "<FileDeliveryPolicy><elements><element name=\"etc\"><children><element name=\"app.conf\"><guid>" +
                            std::string(fileGuid.toStringA(guidText)) + "</guid></element></children></element></elements></FileDeliveryPolicy>";
      OVCPMessage msg(CMD_UPDATE_POLICY, client.newRequestId());
      msg.setField(VID_TEMPLATE_ID, tmpl->getId());
      msg.setField(VID_NAME, L"files");
      msg.setField(VID_POLICY_TYPE, L"FileDelivery");
      msg.setFieldFromMBString(VID_CONTENT, content.c_str());
      EXPECT_TRUE(client.send(msg));
      std::unique_ptr<OVCPMessage> reply = client.waitForReply(msg.getId());
      EXPECT_NE(reply, nullptr);
      EXPECT_EQ((reply != nullptr) ? reply->getFieldAsUInt32(VID_RCC) : 0xFFFFFFFF, static_cast<uint32_t>(RCC_SUCCESS));
      return (reply != nullptr) ? reply->getFieldAsGUID(VID_GUID) : uuid();
   }

   // Asks for the file; the file's body as it came, and the reply's code.
   uint32_t download(const uuid &policyGuid, const uuid &fileGuid, std::string *body)
   {
      OVCPMessage msg(CMD_GET_POLICY_FILE, client.newRequestId());
      msg.setField(VID_TEMPLATE_ID, tmpl->getId());
      msg.setField(VID_GUID, policyGuid);
      msg.setField(VID_FILE_GUID, fileGuid);
      EXPECT_TRUE(client.send(msg));
      for (;;)
      {
         std::unique_ptr<OVCPMessage> reply = client.waitForReply(msg.getId());
         if (reply == nullptr)
            return 0xFFFFFFFF;
         if (reply->getCode() != CMD_FILE_DATA)
            return reply->getFieldAsUInt32(VID_RCC);
         body->append(reinterpret_cast<const char *>(reply->getBinaryData()), reply->getBinaryDataSize());
      }
   }

   std::shared_ptr<Template> tmpl;
};

TEST_F(PolicyFileDownloadTest, StoredFileArrivesBeforeTheReply)
{
   std::unique_ptr<ConnectedSession> session;
   ASSERT_EQ(connectEncrypted(session), static_cast<uint32_t>(RCC_SUCCESS));
   uuid fileGuid = uuid::generate();
   uuid policyGuid = createPolicy(fileGuid);
   ASSERT_FALSE(policyGuid.isNull());

   std::string stored(70000, 'x'); // more than one chunk
   stored.replace(0, 12, "listen=8080\n");
   std::ofstream(StorePath(fileGuid), std::ios::binary) << stored;
   std::string body;
   EXPECT_EQ(download(policyGuid, fileGuid, &body), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_EQ(body, stored);

   struct
   {
      const char *name;
      uuid policy;
      uuid file;
      uint32_t rcc;
   } refusals[] = {
       {"file not named by the policy", policyGuid, uuid::generate(), RCC_INVALID_REQUEST},
       {"unknown policy", uuid::generate(), fileGuid, RCC_INVALID_POLICY_ID},
   };
   for (const auto &r : refusals)
   {
      body.clear();
      EXPECT_EQ(download(r.policy, r.file, &body), r.rcc) << r.name;
      EXPECT_TRUE(body.empty()) << r.name;
   }

   std::filesystem::remove(StorePath(fileGuid));
   body.clear();
   EXPECT_EQ(download(policyGuid, fileGuid, &body), static_cast<uint32_t>(RCC_IO_ERROR)) << "named by the policy, gone from disk";
   EXPECT_TRUE(body.empty());
}
} // namespace
