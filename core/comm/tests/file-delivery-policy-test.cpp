// File delivery against the test agent on 127.0.0.1, once as a Linux agent
// and once with a "windows-" platform: only bodies that differ upload,
// owner and permissions are compared as the platform reports them, listed
// paths are deleted, and a failed step is logged as a failure.
#include "log-capture.h"
#include "lookup-tree.h"
#include "test-agent.h"

#include <ovcore-comm-file-delivery-policy.h>
#include <ovcore-events-builder.h>
#include <ovcore-events-codes.h>
#include <ovcore-events-event.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovdirs.h>
#include <ovsrv-agent-errors.h>
#include <ovunicode.h>

#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace
{
class DeliveryNode : public Node
{
 public:
   using Node::Node;
   void setStatusValue(int status) { m_status = status; }
};

std::string NarrowText(const String &text)
{
   char *utf8 = UTF8StringFromWideString(text.cstr());
   std::string result(utf8);
   free(utf8);
   return result;
}

void WriteFile(const std::string &path, const std::string &content)
{
   std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::string ReadFile(const std::string &path)
{
   std::ifstream file(path, std::ios::binary);
   std::stringstream content;
   content << file.rdbuf();
   return content.str();
}

// A policy file: its element in the content and its body in the store.
struct PolicyFile
{
   uuid guid = uuid::generate();
   std::string name;
   std::string owner;
   std::string group;
   uint32_t permissions;

   std::string element() const
   {
      char guidText[64];
      std::string xml = "<element name=\"" + name + "\"><guid>" + guid.toStringA(guidText) + "</guid><permissions>" +
                        std::to_string(permissions) + "</permissions>";
      if (!owner.empty())
         xml += "<owner>" + owner + "</owner>";
      if (!group.empty())
         xml += "<ownerGroup>" + group + "</ownerGroup>";
      return xml + "</element>";
   }
};

std::string PolicyContent(const std::vector<PolicyFile> &files, const std::string &extraElements, const std::string &deletions)
{
   std::string xml = "<FileDeliveryPolicy><elements><element name=\"app\"><children>";
   for (const PolicyFile &file : files)
      xml += file.element();
   return xml + extraElements + "</children></element></elements><filesToDelete>" + deletions + "</filesToDelete></FileDeliveryPolicy>";
}

class FileDeliveryPolicyTest : public testing::Test
{
 protected:
   void SetUp() override
   {
      signal(SIGPIPE, SIG_IGN);
      char folder[] = "/tmp/ov-file-delivery-XXXXXX";
      ASSERT_NE(mkdtemp(folder), nullptr);
      m_folder = folder;
      SetOrvaneDataDirectory(String(m_folder.c_str()));
      std::filesystem::create_directories(m_folder + "/agent/app");
      agent.config().fileRoot = m_folder + "/agent";
      ASSERT_TRUE(agent.start());
      node = Insert(std::make_shared<DeliveryNode>(L"web-1", Address(L"127.0.0.1"), 0));
      node->setStatusValue(STATUS_NORMAL);
      node->setAgentPort(agent.port());
      node->updateCapabilities(NC_IS_NATIVE_AGENT, true);
   }
   void TearDown() override
   {
      agent.stop();
      node.reset();
      ResetObjectStore();
      SetOrvaneDataDirectory(nullptr);
      std::filesystem::remove_all(m_folder);
   }

   std::string agentPath(const std::string &name) const { return m_folder + "/agent/app/" + name; }
   std::string storePath(const uuid &guid) const { return NarrowText(GetPolicyFilePath(guid)); }

   std::shared_ptr<FileDeliveryPolicy> makePolicy(const std::string &content)
   {
      auto policy = std::make_shared<FileDeliveryPolicy>(L"files", L"FileDelivery", 0);
      OVCPMessage change;
      change.setField(VID_NAME, L"files");
      change.setFieldFromUtf8String(VID_CONTENT, content.c_str());
      policy->modifyFromMessage(change);
      return policy;
   }

   void deploy(FileDeliveryPolicy &policy)
   {
      auto data = std::make_shared<AgentPolicyDeploymentData>();
      data->node = node;
      data->newTypeFormat = true;
      data->debugId = L"web-1";
      policy.deploy(data);
   }

   TestAgent agent;
   std::shared_ptr<DeliveryNode> node;
   std::string m_folder;
};

const char *const BODY = "#!/bin/sh\necho run\n";
} // namespace

TEST_F(FileDeliveryPolicyTest, FilesAreSynchronisedAsThePlatformReportsThem)
{
   enum AgentCopy
   {
      ABSENT,
      SAME,
      OTHER
   };
   struct Case
   {
      const char *name;
      const wchar_t *platform;
      AgentCopy copy;
      mode_t agentMode;
      const char *owner;
      const char *group;
      uint32_t permissions;
      bool upload, chown, chmod;
   } cases[] = {
       {"linux: in step", L"linux-x64", SAME, 0644, "", "", 0644, false, false, false},
       {"linux: same body, other mode", L"linux-x64", SAME, 0600, "", "", 0644, false, false, true},
       {"linux: other body", L"linux-x64", OTHER, 0644, "", "", 0644, true, false, false},
       {"linux: absent with owner", L"linux-x64", ABSENT, 0, "nobody", "", 0640, true, true, true},
       {"linux: same body, other owner", L"linux-x64", SAME, 0644, "nobody", "", 0644, false, true, false},
       {"windows: execute bits only", L"windows-x64", OTHER, 0x0DB, "svc", "users", 0x1FF, true, false, false},
       {"windows: write bits differ", L"windows-x64", OTHER, 0x092, "svc", "users", 0x1FF, true, false, true},
       {"windows: absent, owner without domain", L"windows-x64", ABSENT, 0, "svc", "", 0x0C3, true, true, true},
       {"windows: other domain owner", L"windows-x64", SAME, 0644, "HOST\\other", "", 0644, false, true, false},
       {"windows: owner in other case", L"windows-x64", SAME, 0644, "host\\SVC", "", 0644, false, false, false},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.name);
      bool windows = wcsncmp(c.platform, L"windows-", 8) == 0;
      node->setPlatformName(c.platform);
      agent.config().options["file-owner"] = windows ? "HOST\\svc" : "";
      PolicyFile file{uuid::generate(), "run.sh", c.owner, c.group, c.permissions};
      WriteFile(storePath(file.guid), BODY);
      std::filesystem::remove(agentPath("run.sh"));
      if (c.copy != ABSENT)
      {
         WriteFile(agentPath("run.sh"), (c.copy == SAME) ? BODY : "old body");
         chmod(agentPath("run.sh").c_str(), c.agentMode);
      }
      auto policy = makePolicy(PolicyContent({file}, "", ""));
      agent.clearReceived();
      LogCapture log;
      deploy(*policy);
      EXPECT_EQ(agent.countReceived(CMD_UPLOAD_USER_FILE_TO_AGENT) > 0, c.upload) << "an existing file is offered for appending first";
      EXPECT_EQ(agent.countReceived(CMD_CHANGE_FILE_OWNER), c.chown ? 1u : 0u);
      EXPECT_EQ(agent.countReceived(CMD_CHANGE_FILE_PERMISSIONS), c.chmod ? 1u : 0u);
      EXPECT_TRUE(log.contains(L"FileDeliveryPolicy::deploy(web-1): policy successfully deployed")) << log.dump();
      if (c.upload)
         EXPECT_EQ(ReadFile(agentPath("run.sh")), BODY);
   }
}

TEST_F(FileDeliveryPolicyTest, ListedPathsAreDeletedAndPendingElementsLeftAlone)
{
   node->setPlatformName(L"linux-x64");
   PolicyFile kept{uuid::generate(), "kept.txt", "", "", 0644};
   WriteFile(storePath(kept.guid), "kept");
   WriteFile(agentPath("old.txt"), "old");
   PolicyFile hidden{uuid::generate(), "pending.txt", "", "", 0644};
   WriteFile(storePath(hidden.guid), "hidden");
   std::string pending = hidden.element();
   pending.insert(pending.size() - strlen("</element>"), "<pendingDelete>true</pendingDelete>");
   auto policy = makePolicy(PolicyContent({kept}, pending, "<path>app/old.txt</path><path></path>"));
   LogCapture log;
   deploy(*policy);
   EXPECT_FALSE(std::filesystem::exists(agentPath("old.txt")));
   EXPECT_EQ(agent.countReceived(CMD_DELETE_AGENT_FILE), 1u) << "an empty path is not a path";
   EXPECT_EQ(ReadFile(agentPath("kept.txt")), "kept");
   EXPECT_FALSE(std::filesystem::exists(agentPath("pending.txt")));
   EXPECT_TRUE(log.contains(L"FileDeliveryPolicy::deploy(web-1): file app/old.txt deleted from agent")) << log.dump();
}

TEST_F(FileDeliveryPolicyTest, AFailedStepIsLoggedAsAFailureNotAsSuccess)
{
   node->setPlatformName(L"linux-x64");
   agent.config().options["upload-error"] = std::to_string(ERR_IO_FAILURE);
   PolicyFile file{uuid::generate(), "run.sh", "", "", 0644};
   WriteFile(storePath(file.guid), BODY);
   auto policy = makePolicy(PolicyContent({file}, "", "<path>app/missing.txt</path>"));
   LogCapture log;
   deploy(*policy);
   EXPECT_TRUE(log.contains(L"FileDeliveryPolicy::deploy(web-1): upload failed")) << log.dump();
   EXPECT_TRUE(log.contains(L"FileDeliveryPolicy::deploy(web-1): cannot delete file app/missing.txt from agent")) << log.dump();
   EXPECT_TRUE(log.contains(L"FileDeliveryPolicy::deploy(web-1): cannot change permissions")) << "the file never arrived";
   EXPECT_TRUE(log.contains(L"FileDeliveryPolicy::deploy(web-1): policy deployment failed (3 steps failed)")) << log.dump();
   EXPECT_FALSE(log.contains(L"policy successfully deployed"));
}

TEST_F(FileDeliveryPolicyTest, AgentsWithoutTextTypesGetNoFiles)
{
   auto policy = makePolicy(PolicyContent({}, "", ""));
   auto data = std::make_shared<AgentPolicyDeploymentData>();
   data->node = node;
   data->debugId = L"web-1";
   LogCapture log;
   policy->deploy(data);
   EXPECT_TRUE(log.contains(L"FileDeliveryPolicy::deploy(web-1): failed - file delivery policy not supported by agent")) << log.dump();
   EXPECT_EQ(agent.countReceived(CMD_GET_FILE_SET_DETAILS), 0u);
}

TEST_F(FileDeliveryPolicyTest, CopiedPolicyOwnsSeparateBodies)
{
   PolicyFile file{uuid::generate(), "run.sh", "", "", 0644};
   WriteFile(storePath(file.guid), BODY);
   auto original = makePolicy(PolicyContent({file}, "", ""));
   auto copy = makePolicy(PolicyContent({file}, "", ""));
   OVCPMessage renew;
   renew.setField(VID_NAME, L"copy");
   renew.setField(VID_RENEW_FILE_GUIDS, static_cast<int16_t>(1));
   copy->modifyFromMessage(renew);

   EXPECT_FALSE(copy->hasFile(file.guid));
   EXPECT_TRUE(original->hasFile(file.guid));
   OVCPMessage details;
   copy->fillMessage(&details, VID_LIST_BASE);
   std::unique_ptr<char, decltype(&free)> copied(details.getFieldAsUtf8String(VID_LIST_BASE + 3), free);
   std::vector<FileInfo> files = BuildFileList(copied.get(), false);
   ASSERT_EQ(files.size(), 1u);
   EXPECT_NE(files[0].guid, file.guid);
   EXPECT_EQ(ReadFile(storePath(files[0].guid)), BODY);
}

TEST_F(FileDeliveryPolicyTest, ValidationReportsBodiesMissingFromTheStore)
{
   PolicyFile present{uuid::generate(), "present.txt", "", "", 0644};
   PolicyFile missing{uuid::generate(), "missing.txt", "", "", 0644};
   WriteFile(storePath(present.guid), "here");
   auto policy = makePolicy(PolicyContent({present, missing}, "", ""));
   g_dwMgmtNode = node->getId();
   policy->validate();
   g_dwMgmtNode = 0;

   std::unique_ptr<Event> event(g_eventQueue.getOrBlock(3000));
   ASSERT_NE(event, nullptr);
   EXPECT_EQ(event->getCode(), static_cast<uint32_t>(SYS_POLICY_VALIDATION_ERROR));
   EXPECT_EQ(event->getSourceId(), node->getId()) << "the local management node, without a server cluster";
   std::map<std::wstring, std::wstring> parameters;
   for (int i = 0; i < event->getParameters().size(); i++)
      parameters[event->getParameters().getName(i)] = event->getParameters().getValue(i);
   EXPECT_EQ(parameters[L"templateName"], L"UNKNOWN");
   EXPECT_EQ(parameters[L"policyName"], L"files");
   EXPECT_EQ(parameters[L"policyType"], L"FileDelivery");
   EXPECT_EQ(parameters[L"additionalInfo"], L"Missing policy file " + std::wstring(GetPolicyFilePath(missing.guid).cstr()));
   EXPECT_EQ(g_eventQueue.getOrBlock(200), nullptr) << "one event for the one missing body";
}
