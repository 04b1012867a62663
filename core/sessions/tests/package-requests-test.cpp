// The agent package store through the client: the list and its end marker,
// an upload whose row appears only once its file is complete (a deployment
// started before is refused, an aborted upload leaves nothing), metadata
// changes and removal; deployments to nodes and containers, all or nothing.
#include "file-chunks.h"
#include "object-request-fixture.h"

#include <ovcore-classes-container.h>
#include <ovcore-comm-package-jobs.h>

#include <ovdirs.h>

#include <filesystem>
#include <fstream>
#include <sstream>

class PackageRequestTest : public ObjectRequestTest
{
 protected:
   void SetUp() override
   {
      ObjectRequestTest::SetUp();
      std::wstring data(folder.begin(), folder.end());
      SetOrvaneDataDirectory(data.c_str());
      ClearTables({L"agent_pkg", L"package_deployment_jobs"});
   }
   void TearDown() override
   {
      SetOrvaneDataDirectory(nullptr);
      ObjectRequestTest::TearDown();
   }

   // The upload's reply; the file follows under request id 40.
   std::shared_ptr<OVCPMessage> install(const wchar_t *fileName, const wchar_t *version)
   {
      session.clearSent();
      auto msg = new OVCPMessage(CMD_INSTALL_PACKAGE, 40);
      msg->setField(VID_PACKAGE_NAME, L"agent");
      msg->setField(VID_PACKAGE_VERSION, version);
      msg->setField(VID_PLATFORM_NAME, L"linux-x64");
      msg->setField(VID_PACKAGE_TYPE, L"agent-installer");
      msg->setField(VID_DESCRIPTION, L"the agent");
      msg->setField(VID_COMMAND, L"install.sh");
      msg->setField(VID_FILE_NAME, fileName);
      session.dispatch(msg);
      return session.sent().back();
   }
   // The list as (id, file name) pairs, checking its end marker.
   std::vector<std::pair<uint32_t, std::wstring>> list()
   {
      session.clearSent();
      session.dispatch(CMD_GET_INSTALLED_PACKAGES, 9);
      std::vector<std::shared_ptr<OVCPMessage>> sent = session.sent();
      EXPECT_EQ(sent.front()->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
      EXPECT_EQ(sent.back()->getCode(), CMD_PACKAGE_INFO);
      EXPECT_EQ(sent.back()->getFieldAsUInt32(VID_PACKAGE_ID), 0u) << "the end marker";
      std::vector<std::pair<uint32_t, std::wstring>> packages;
      for (size_t i = 1; i + 1 < sent.size(); i++)
         packages.emplace_back(sent[i]->getFieldAsUInt32(VID_PACKAGE_ID), FieldText(*sent[i], VID_FILE_NAME));
      return packages;
   }
   uint32_t deploy(uint32_t packageId, std::vector<uint32_t> objects)
   {
      return result(CMD_DEPLOY_PACKAGE,
                    [&](OVCPMessage &m)
                    {
                       m.setField(VID_PACKAGE_ID, packageId);
                       m.setFieldFromInt32Array(VID_OBJECT_LIST, objects.size(), objects.data());
                    });
   }
   std::string packageFile(const char *name)
   {
      std::ifstream file(folder + "/packages/" + name);
      std::stringstream text;
      text << file.rdbuf();
      return text.str();
   }
};

TEST_F(PackageRequestTest, APackageBecomesUsableOnlyWhenItsUploadCompletes)
{
   EXPECT_TRUE(list().empty());
   auto reply = install(L"incoming/agent-1.tgz", L"1.0");
   ASSERT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   uint32_t packageId = reply->getFieldAsUInt32(VID_PACKAGE_ID);
   ASSERT_NE(packageId, 0u);

   EXPECT_TRUE(list().empty()) << "no row while the file is on its way";
   EXPECT_EQ(deploy(packageId, {}), RCC_INVALID_PACKAGE_ID) << "a deployment started mid-upload";
   EXPECT_EQ(install(L"agent-1.tgz", L"2.0")->getFieldAsUInt32(VID_RCC), RCC_PACKAGE_FILE_EXISTS) << "the file is being written";

   session.processFileTransferMessage(FileChunk(40, "package bytes", true).release());
   EXPECT_EQ(packageFile("agent-1.tgz"), "package bytes") << "the directory part was dropped";
   EXPECT_EQ(list(), (std::vector<std::pair<uint32_t, std::wstring>>{{packageId, L"agent-1.tgz"}}));
   EXPECT_EQ(install(L"other.tgz", L"1.0")->getFieldAsUInt32(VID_RCC), RCC_PACKAGE_ALREADY_INSTALLED);
   EXPECT_EQ(install(L"agent-1.tgz", L"2.0")->getFieldAsUInt32(VID_RCC), RCC_PACKAGE_FILE_EXISTS);
   EXPECT_EQ(deploy(packageId, {}), RCC_SUCCESS) << "an empty list makes no job";
}

TEST_F(PackageRequestTest, AnAbortedUploadLeavesNeitherRowNorFile)
{
   ASSERT_EQ(install(L"agent-2.tgz", L"1.0")->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   session.processFileTransferMessage(FileChunk(40, "part", false).release());
   session.processFileTransferMessage(AbortChunk(40).release());
   EXPECT_TRUE(list().empty());
   EXPECT_FALSE(std::filesystem::exists(folder + "/packages/agent-2.tgz"));
   EXPECT_EQ(install(L"agent-2.tgz", L"1.0")->getFieldAsUInt32(VID_RCC), RCC_SUCCESS) << "the name is free again";
   session.processFileTransferMessage(AbortChunk(40).release());
}

TEST_F(PackageRequestTest, MetadataChangesAndRemovalLeaveTheUploadCheckedAndAudited)
{
   uint32_t packageId = install(L"agent-3.tgz", L"1.0")->getFieldAsUInt32(VID_PACKAGE_ID);
   session.processFileTransferMessage(FileChunk(40, "bytes", true).release());
   auto metadata = [&](const wchar_t *name)
   {
      return result(CMD_UPDATE_PACKAGE_METADATA,
                    [&](OVCPMessage &m)
                    {
                       m.setField(VID_PACKAGE_ID, packageId);
                       m.setField(VID_PACKAGE_NAME, name);
                       m.setField(VID_PACKAGE_VERSION, L"1.1");
                       m.setField(VID_PLATFORM_NAME, L"linux-x64");
                    });
   };
   EXPECT_EQ(metadata(L"bad;name"), RCC_INVALID_OBJECT_NAME);
   EXPECT_EQ(metadata(L"renamed"), RCC_SUCCESS);
   EXPECT_EQ(session.audit().back().text, (L"Agent package \"renamed\" [" + std::to_wstring(packageId) +
                                           L"] version \"1.1\" for platform \"linux-x64\" updated"));
   EXPECT_EQ(result(CMD_REMOVE_PACKAGE, [&](OVCPMessage &m) { m.setField(VID_PACKAGE_ID, packageId); }), RCC_SUCCESS);
   EXPECT_FALSE(std::filesystem::exists(folder + "/packages/agent-3.tgz"));
   EXPECT_EQ(result(CMD_REMOVE_PACKAGE, [&](OVCPMessage &m) { m.setField(VID_PACKAGE_ID, packageId); }), RCC_INVALID_PACKAGE_ID);

   auto plain = userSession();
   EXPECT_EQ(result(*plain, CMD_INSTALL_PACKAGE, nullptr), RCC_ACCESS_DENIED);
   EXPECT_EQ(plain->audit().back().text, L"Access denied on agent package installation");
}

TEST_F(PackageRequestTest, ADeploymentChecksTheWholeListBeforeItsFirstJob)
{
   uint32_t packageId = install(L"agent-4.tgz", L"1.0")->getFieldAsUInt32(VID_PACKAGE_ID);
   session.processFileTransferMessage(FileChunk(40, "bytes", true).release());
   auto container = Insert(std::make_shared<Container>(L"site"));
   std::vector<std::shared_ptr<Node>> nodes;
   for (int i = 1; i <= 3; i++)
   {
      nodes.push_back(Insert(std::make_shared<Node>((L"node-" + std::to_wstring(i)).c_str(), Address(L"127.0.0.1"), 0)));
      NetObj::linkObjects(container, nodes.back());
   }
   auto jobCount = [&]
   {
      OVCPMessage reply;
      GetPackageDeploymentJobs(&reply, 0);
      return reply.getFieldAsUInt32(VID_NUM_ELEMENTS);
   };
   uint32_t before = jobCount();
   EXPECT_EQ(deploy(packageId, {nodes[0]->getId(), 987654}), RCC_INVALID_OBJECT_ID);
   EXPECT_EQ(jobCount(), before) << "not even the first entry's job";
   EXPECT_EQ(deploy(packageId, {container->getId(), nodes[1]->getId()}), RCC_SUCCESS);
   EXPECT_EQ(jobCount(), before + 3) << "a node listed twice gets one job";
   for (const RecordedAuditRecord &record : session.audit())
      if (record.text.find(L"Started deployment") == 0)
         EXPECT_EQ(record.text, L"Started deployment of package \"agent\" [" + std::to_wstring(packageId) + L"]");
}

TEST_F(PackageRequestTest, AnotherUsersJobIsCancelledOnlyWithControlOfItsNode)
{
   uint32_t packageId = install(L"agent-5.tgz", L"1.0")->getFieldAsUInt32(VID_PACKAGE_ID);
   session.processFileTransferMessage(FileChunk(40, "bytes", true).release());
   auto node = Insert(std::make_shared<Node>(L"target", Address(L"127.0.0.1"), 0));
   ASSERT_EQ(deploy(packageId, {node->getId()}), RCC_SUCCESS);
   uint32_t jobId = 0;
   EnumeratePackageDeploymentJobs(0, [&](PackageDeploymentJob *job) {
      if (job->getNodeId() == node->getId())
         jobId = job->getId();
   });
   ASSERT_NE(jobId, 0u);
   auto cancel = [&](RecordingClientSession &s)
   { return result(s, CMD_CANCEL_PACKAGE_DEPLOYMENT_JOB, [&](OVCPMessage &m) { m.setField(VID_DEPLOYMENT_JOB_ID, jobId); }); };

   auto reader = userSession();
   node->setUserAccess(reader->getUserId(), OBJECT_ACCESS_READ);
   EXPECT_EQ(cancel(*reader), RCC_ACCESS_DENIED);
   ASSERT_EQ(reader->audit().size(), 1u);
   EXPECT_EQ(reader->audit()[0].text, L"Access denied on cancelling scheduled package deployment job [" + std::to_wstring(jobId) + L"]");
   EXPECT_EQ(cancel(session), RCC_SUCCESS);
   EXPECT_EQ(cancel(session), RCC_OUT_OF_STATE_REQUEST) << "no longer scheduled";
}
