// File transfer and file management through the agent link, end to end
// against the test agent's file root.
#include "agent-test-fixture.h"

#include <ovarray.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovfilehash.h>
#include <ovrandom.h>
#include <ovstrlist.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

namespace
{
constexpr size_t CHUNK = 32768; // the sender's default chunk size

class AgentFiles : public AgentLinkTest
{
 protected:
   std::string m_agentRoot;
   std::string m_localRoot;

   void SetUp() override
   {
      AgentLinkTest::SetUp();
      char agentRoot[] = "/tmp/agent-files-remote.XXXXXX";
      char localRoot[] = "/tmp/agent-files-local.XXXXXX";
      m_agentRoot = mkdtemp(agentRoot);
      m_localRoot = mkdtemp(localRoot);
      agentConfig().fileRoot = m_agentRoot;
   }

   void TearDown() override
   {
      AgentLinkTest::TearDown();
      std::filesystem::remove_all(m_agentRoot);
      std::filesystem::remove_all(m_localRoot);
   }

   std::string remote(const std::string &name) const { return m_agentRoot + "/" + name; }
   std::string local(const std::string &name) const { return m_localRoot + "/" + name; }

   static std::wstring Wide(const std::string &text) { return std::wstring(text.begin(), text.end()); }

   static std::string RandomContent(size_t size)
   {
      std::string content(size, 0);
      GenerateRandomBytes(content.data(), size);
      return content;
   }

   static void WriteFile(const std::string &path, const std::string &content)
   {
      std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
   }

   static std::string ReadFile(const std::string &path)
   {
      std::ifstream file(path, std::ios::binary);
      return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
   }

   static bool Exists(const std::string &path) { return std::filesystem::exists(path); }

   std::shared_ptr<AgentConnection> connect()
   {
      auto connection = connectToAgent();
      EXPECT_TRUE(connection->isConnected());
      return connection;
   }

   uint32_t download(AgentConnection &connection, const std::string &remoteName, const std::string &localName,
                     OVCPStreamCompressionMethod compression = OVCP_COMPRESSION_NONE)
   {
      return connection.downloadFile(Wide(remoteName).c_str(), Wide(local(localName)).c_str(), false, nullptr, compression);
   }

   std::wstring receivedFileName(uint16_t code)
   {
      std::shared_ptr<OVCPMessage> msg = agent.lastReceived(code);
      if (msg == nullptr)
         return L"<none>";
      wchar_t name[256];
      return msg->getFieldAsString(VID_FILE_NAME, name, 256);
   }
};
}

// The agent keeps what arrived before the connection was cut; the next
// upload appends to it when its MD5 matches the local file's start, and
// replaces it otherwise.
TEST_F(AgentFiles, UploadResumesAfterCutConnection)
{
   struct
   {
      const char *name;
      bool changeLocalStart;
      int expectedMode;
   } cases[] = {
      {"same start appends", false, 2},
      {"changed start replaces", true, 0},
   };
   startAgent();
   for (const auto &c : cases)
   {
      agentConfig().options["upload-cut-at"] = "40000";
      std::string content = RandomContent(300000);
      WriteFile(local("data.bin"), content);
      std::filesystem::remove(remote("data.bin"));

      auto first = connect();
      // Paced, so the cut comes while the stream still runs.
      EXPECT_EQ(first->uploadFile(Wide(local("data.bin")).c_str(), nullptr, false, nullptr, OVCP_COMPRESSION_NONE, 2000000), ERR_IO_FAILURE)
         << c.name;
      size_t partial = ReadFile(remote("data.bin")).size();
      ASSERT_EQ(partial, 2 * CHUNK) << c.name;

      if (c.changeLocalStart)
      {
         content[0] ^= 0x55;
         WriteFile(local("data.bin"), content);
      }
      agentConfig().options.erase("upload-cut-at");
      agent.clearReceived();
      auto second = connect();
      std::vector<uint64_t> positions;
      EXPECT_EQ(second->uploadFile(Wide(local("data.bin")).c_str(), nullptr, false,
                                   [&positions](uint64_t position) { positions.push_back(position); }),
                ERR_SUCCESS)
         << c.name;

      EXPECT_EQ(agent.countReceived(CMD_TRANSFER_FILE), 2u) << c.name;
      EXPECT_EQ(agent.lastReceived(CMD_TRANSFER_FILE)->getFieldAsInt16(VID_RESUME_MODE), c.expectedMode) << c.name;
      size_t offset = (c.expectedMode == 2) ? partial : 0;
      EXPECT_EQ(agent.countReceived(CMD_FILE_DATA), (content.size() - offset) / CHUNK + 1) << c.name;
      EXPECT_TRUE(ReadFile(remote("data.bin")) == content) << c.name;
      ASSERT_FALSE(positions.empty()) << c.name;
      EXPECT_EQ(positions.back(), content.size()) << c.name;
   }
}

TEST_F(AgentFiles, UploadWithoutDestinationSendsLastPathElement)
{
   startAgent();
   auto connection = connect();
   struct
   {
      std::string localName;
      const wchar_t *sentName;
   } cases[] = {
      {"plain.bin", L"plain.bin"},
      {"windows\\dir\\part.bin", L"part.bin"},
   };
   for (const auto &c : cases)
   {
      WriteFile(local(c.localName), "content of " + c.localName);
      EXPECT_EQ(connection->uploadFile(Wide(local(c.localName)).c_str()), ERR_SUCCESS) << c.localName;
      EXPECT_EQ(receivedFileName(CMD_TRANSFER_FILE), c.sentName) << c.localName;
      EXPECT_EQ(ReadFile(m_agentRoot + "/" + std::string(c.sentName, c.sentName + wcslen(c.sentName))), "content of " + c.localName);
   }
}

TEST_F(AgentFiles, UploadToDestinationCompressed)
{
   startAgent();
   auto connection = connect();
   std::string content = std::string(100000, 'a') + RandomContent(1000);
   WriteFile(local("src.bin"), content);
   EXPECT_EQ(connection->uploadFile(Wide(local("src.bin")).c_str(), L"renamed.bin", true, nullptr, OVCP_COMPRESSION_DEFLATE), ERR_SUCCESS);
   std::shared_ptr<OVCPMessage> announcement = agent.lastReceived(CMD_UPLOAD_USER_FILE_TO_AGENT);
   ASSERT_NE(announcement, nullptr);
   EXPECT_EQ(announcement->getFieldAsInt16(VID_OVERWRITE), 1);
   EXPECT_EQ(announcement->getFieldAsInt16(VID_ALLOW_PATH_EXPANSION), 1);
   EXPECT_TRUE(ReadFile(remote("renamed.bin")) == content);
}

// An agent that keeps offering to append once the choice was made would
// otherwise hold the upload in its announcement loop for ever.
TEST_F(AgentFiles, UploadRefusalsReportTheAgentsCode)
{
   startAgent();
   auto connection = connect();
   WriteFile(local("src.bin"), "abc");

   agentConfig().options["upload-error"] = std::to_string(ERR_ACCESS_DENIED);
   EXPECT_EQ(connection->uploadFile(Wide(local("src.bin")).c_str()), ERR_ACCESS_DENIED);
   agentConfig().options.erase("upload-error");

   agentConfig().options["upload-always-offer-append"] = "1";
   agent.clearReceived();
   EXPECT_EQ(connection->uploadFile(Wide(local("src.bin")).c_str()), ERR_FILE_APPEND_POSSIBLE);
   EXPECT_EQ(agent.countReceived(CMD_TRANSFER_FILE), 2u);
   EXPECT_EQ(agent.countReceived(CMD_FILE_DATA), 0u);
}

TEST_F(AgentFiles, DownloadPlainAndCompressed)
{
   agentConfig().options["download-empty-lead"] = "lead.bin";
   startAgent();
   auto connection = connect();
   std::string content = std::string(70000, 'z') + RandomContent(50000);
   WriteFile(remote("file.bin"), content);
   WriteFile(remote("lead.bin"), content);
   struct
   {
      const char *remoteName;
      OVCPStreamCompressionMethod compression;
   } cases[] = {
      {"file.bin", OVCP_COMPRESSION_NONE},
      {"file.bin", OVCP_COMPRESSION_DEFLATE},
      // A compressed chunk of nothing but its 4-byte header adds nothing to the file.
      {"lead.bin", OVCP_COMPRESSION_DEFLATE},
      {"file.bin", OVCP_COMPRESSION_LZ4}, // no codec here: the agent is asked for none
   };
   for (const auto &c : cases)
   {
      std::vector<uint64_t> positions;
      EXPECT_EQ(connection->downloadFile(Wide(c.remoteName).c_str(), Wide(local("copy.bin")).c_str(), false,
                                         [&positions](uint64_t position) { positions.push_back(position); }, c.compression),
                ERR_SUCCESS)
         << c.remoteName << " " << c.compression;
      EXPECT_TRUE(ReadFile(local("copy.bin")) == content) << c.remoteName << " " << c.compression;
      std::shared_ptr<OVCPMessage> request = agent.lastReceived(CMD_GET_AGENT_FILE);
      int expectedMethod = (c.compression == OVCP_COMPRESSION_DEFLATE) ? 2 : 0;
      EXPECT_EQ(request->getFieldAsInt16(VID_COMPRESSION_METHOD), expectedMethod);
      EXPECT_EQ(request->getFieldAsInt16(VID_ENABLE_COMPRESSION), expectedMethod != 0 ? 1 : 0);
      ASSERT_FALSE(positions.empty());
      EXPECT_EQ(positions.back(), (content.size() / CHUNK) * CHUNK) << "the last chunk ends the download without progress";
   }
   // Ending the link ends no download that already ended.
   connection->disconnect();
   EXPECT_TRUE(ReadFile(local("copy.bin")) == content);
}

// File data rides the session's encryption in both directions.
TEST_F(AgentFiles, EncryptedLinkCarriesFilesBothWays)
{
   agentConfig().requireEncryption = true;
   agentConfig().secret = "s3cret";
   startAgent();
   auto connection = connectToAgent(L"s3cret", 3);
   ASSERT_TRUE(connection->isConnected());
   std::string content = std::string(50000, 'e') + RandomContent(50000);
   WriteFile(local("up.bin"), content);
   EXPECT_EQ(connection->uploadFile(Wide(local("up.bin")).c_str(), nullptr, false, nullptr, OVCP_COMPRESSION_DEFLATE), ERR_SUCCESS);
   EXPECT_TRUE(ReadFile(remote("up.bin")) == content);
   EXPECT_EQ(download(*connection, "up.bin", "down.bin", OVCP_COMPRESSION_DEFLATE), ERR_SUCCESS);
   EXPECT_TRUE(ReadFile(local("down.bin")) == content);
}

// Whatever ends a download unfinished, the partial local file goes (unless
// the caller keeps failures) and the connection takes the next download.
TEST_F(AgentFiles, FailedDownloadsRemoveTheLocalFileAndFreeTheConnection)
{
   agentConfig().options["download-abort"] = "abort.bin";
   agentConfig().options["download-stall"] = "stall.bin";
   agentConfig().options["download-error"] = "error.bin";
   agentConfig().options["download-error-code"] = std::to_string(ERR_ACCESS_DENIED);
   agentConfig().options["download-after"] = std::to_string(CHUNK);
   startAgent();
   auto connection = connect();
   connection->setDownloadTimeout(1);
   std::string content = RandomContent(4 * CHUNK);
   for (const char *name : {"abort.bin", "stall.bin", "error.bin", "good.bin"})
      WriteFile(remote(name), content);

   struct
   {
      const char *remoteName;
      bool keepFailures;
      uint32_t expected;
   } cases[] = {
      {"abort.bin", false, ERR_FILE_TRANSFER_FAILED},
      {"abort.bin", true, ERR_FILE_TRANSFER_FAILED},
      {"stall.bin", false, ERR_REQUEST_TIMEOUT},
      {"error.bin", false, ERR_ACCESS_DENIED},
      {"missing.bin", false, ERR_FILE_OPEN_ERROR},
   };
   for (const auto &c : cases)
   {
      std::filesystem::remove(local("copy.bin"));
      connection->setDeleteFileOnDownloadFailure(!c.keepFailures);
      EXPECT_EQ(download(*connection, c.remoteName, "copy.bin"), c.expected) << c.remoteName;
      EXPECT_EQ(Exists(local("copy.bin")), c.keepFailures) << c.remoteName;
      if (c.keepFailures)
      {
         EXPECT_EQ(ReadFile(local("copy.bin")), content.substr(0, CHUNK)) << c.remoteName;
      }

      EXPECT_EQ(download(*connection, "good.bin", "next.bin"), ERR_SUCCESS) << "after " << c.remoteName;
      EXPECT_TRUE(ReadFile(local("next.bin")) == content) << "after " << c.remoteName;
   }
}

TEST_F(AgentFiles, SecondDownloadIsRefusedLocallyUntilTheFirstIsCancelled)
{
   agentConfig().options["download-stall"] = "stall.bin";
   startAgent();
   auto connection = connect();
   WriteFile(remote("stall.bin"), RandomContent(3 * CHUNK));
   WriteFile(remote("good.bin"), "good");

   auto first = std::async(std::launch::async, [&]() { return download(*connection, "stall.bin", "first.bin"); });
   ASSERT_TRUE(agent.waitForReceived(CMD_GET_AGENT_FILE, 5000));
   EXPECT_EQ(download(*connection, "good.bin", "second.bin"), ERR_RESOURCE_BUSY);
   EXPECT_EQ(agent.countReceived(CMD_GET_AGENT_FILE), 1u);
   EXPECT_FALSE(Exists(local("second.bin")));

   EXPECT_EQ(connection->cancelFileDownload(), ERR_SUCCESS);
   EXPECT_EQ(first.get(), ERR_FILE_TRANSFER_FAILED);
   EXPECT_FALSE(Exists(local("first.bin")));
   EXPECT_EQ(download(*connection, "good.bin", "second.bin"), ERR_SUCCESS);
}

TEST_F(AgentFiles, ConnectionCutDuringDownload)
{
   agentConfig().options["download-cut"] = "cut.bin";
   startAgent();
   auto connection = connect();
   WriteFile(remote("cut.bin"), RandomContent(3 * CHUNK));
   EXPECT_EQ(download(*connection, "cut.bin", "copy.bin"), ERR_CONNECTION_BROKEN);
   EXPECT_FALSE(Exists(local("copy.bin")));
   EXPECT_EQ(download(*connection, "cut.bin", "copy.bin"), ERR_NOT_CONNECTED);
}

// A download into a callback has no local file of its own: when it fails,
// the file an earlier download left must stay.
TEST_F(AgentFiles, DownloadIntoMessageCallback)
{
   agentConfig().options["download-abort"] = "abort.bin";
   startAgent();
   auto connection = connect();
   std::string content = RandomContent(2 * CHUNK + 100);
   WriteFile(remote("file.bin"), content);
   WriteFile(remote("abort.bin"), content);
   ASSERT_EQ(download(*connection, "file.bin", "kept.bin"), ERR_SUCCESS);

   for (const char *name : {"file.bin", "abort.bin"})
   {
      std::string received;
      bool aborted = false;
      OVCPMessage request(CMD_GET_AGENT_FILE, 0);
      request.setField(VID_FILE_NAME, Wide(name).c_str());
      std::unique_ptr<OVCPMessage> reply(connection->customRequest(&request, L"", false, nullptr, [&](OVCPMessage *chunk) {
         if (chunk->getCode() == CMD_ABORT_FILE_TRANSFER)
            aborted = true;
         else
            received.append(reinterpret_cast<const char *>(chunk->getBinaryData()), chunk->getBinaryDataSize());
      }));
      ASSERT_NE(reply, nullptr) << name;
      bool fails = std::string(name) == "abort.bin";
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), fails ? ERR_FILE_TRANSFER_FAILED : ERR_SUCCESS) << name;
      EXPECT_EQ(aborted, fails) << name;
      if (!fails)
      {
         EXPECT_TRUE(received == content);
      }
   }
   EXPECT_TRUE(ReadFile(local("kept.bin")) == content);
}

TEST_F(AgentFiles, FileSetInfo)
{
   startAgent();
   auto connection = connect();
   WriteFile(remote("a.txt"), "alpha");
   StringList names;
   names.add(L"a.txt");
   names.add(L"missing.txt");

   ObjectArray<RemoteFileInfo> *info = nullptr;
   ASSERT_EQ(connection->getFileSetInfo(names, false, &info), ERR_SUCCESS);
   ASSERT_NE(info, nullptr);
   ASSERT_EQ(info->size(), 2);
   const RemoteFileInfo *present = info->get(0);
   EXPECT_STREQ(present->name, L"a.txt");
   EXPECT_EQ(present->status, ERR_SUCCESS);
   EXPECT_EQ(present->size, 5u);
   uint8_t md5[MD5_DIGEST_SIZE];
   ASSERT_TRUE(CalculateFileMD5Hash(Wide(remote("a.txt")).c_str(), md5));
   EXPECT_EQ(memcmp(present->hash, md5, sizeof(md5)), 0);
   EXPECT_NE(present->owner, nullptr);
   const RemoteFileInfo *missing = info->get(1);
   EXPECT_STREQ(missing->name, L"missing.txt");
   EXPECT_EQ(missing->status, ERR_FILE_STAT_FAILED);
   EXPECT_EQ(missing->size, 0u);
   EXPECT_EQ(missing->owner, nullptr);
   delete info;

   agentConfig().options["file-set-miscount"] = "1";
   names.add(L"third.txt");
   info = reinterpret_cast<ObjectArray<RemoteFileInfo> *>(1);
   EXPECT_EQ(connection->getFileSetInfo(names, false, &info), ERR_INTERNAL_ERROR);
   EXPECT_EQ(info, nullptr);
}

TEST_F(AgentFiles, FileFingerprintKeepsAtMostTheHeadBuffer)
{
   startAgent();
   auto connection = connect();
   std::string content = RandomContent(1000);
   WriteFile(remote("f.bin"), content);
   uint8_t md5[MD5_DIGEST_SIZE], sha256[SHA256_DIGEST_SIZE];
   CalculateFileMD5Hash(Wide(remote("f.bin")).c_str(), md5);
   CalculateFileSHA256Hash(Wide(remote("f.bin")).c_str(), sha256);

   for (const char *head : {"10", "200"})
   {
      agentConfig().options["file-info-head"] = head;
      RemoteFileFingerprint fingerprint;
      ASSERT_EQ(connection->getFileFingerprint(L"f.bin", &fingerprint), ERR_SUCCESS);
      EXPECT_EQ(fingerprint.size, 1000u);
      EXPECT_EQ(memcmp(fingerprint.md5, md5, sizeof(md5)), 0);
      EXPECT_EQ(memcmp(fingerprint.sha256, sha256, sizeof(sha256)), 0);
      size_t expected = std::min<size_t>(std::stoul(head), sizeof(fingerprint.data));
      ASSERT_EQ(fingerprint.dataSize, expected) << head;
      EXPECT_EQ(memcmp(fingerprint.data, content.data(), expected), 0) << head;
   }
   RemoteFileFingerprint fingerprint;
   EXPECT_EQ(connection->getFileFingerprint(L"missing.bin", &fingerprint), ERR_FILE_OPEN_ERROR);
}

TEST_F(AgentFiles, FileRequestsCarryTheirFieldsAndReturnTheAgentsCode)
{
   startAgent();
   auto connection = connect();
   WriteFile(remote("f.txt"), "x");

   EXPECT_EQ(connection->changeFilePermissions(L"f.txt", false, 0640, nullptr, L"staff"), ERR_SUCCESS);
   EXPECT_EQ(std::filesystem::status(remote("f.txt")).permissions() & std::filesystem::perms::mask, static_cast<std::filesystem::perms>(0640));
   std::shared_ptr<OVCPMessage> permissions = agent.lastReceived(CMD_CHANGE_FILE_PERMISSIONS);
   EXPECT_FALSE(permissions->isFieldExist(VID_USER_NAME));
   EXPECT_TRUE(permissions->isFieldExist(VID_GROUP_NAME));

   EXPECT_EQ(connection->changeFileOwner(L"f.txt", true, L"nobody", nullptr), ERR_SUCCESS);
   std::shared_ptr<OVCPMessage> owner = agent.lastReceived(CMD_CHANGE_FILE_OWNER);
   EXPECT_EQ(owner->getFieldAsInt16(VID_ALLOW_PATH_EXPANSION), 1);
   EXPECT_TRUE(owner->isFieldExist(VID_USER_NAME));
   EXPECT_FALSE(owner->isFieldExist(VID_GROUP_NAME));
   EXPECT_EQ(connection->changeFileOwner(L"missing.txt", false, L"nobody", nullptr), ERR_FILE_STAT_FAILED);

   EXPECT_EQ(connection->installPackage(L"/var/packages/tool-1.2.deb", L"deb", nullptr), ERR_SUCCESS);
   EXPECT_EQ(receivedFileName(CMD_INSTALL_PACKAGE), L"tool-1.2.deb");
   EXPECT_FALSE(agent.lastReceived(CMD_INSTALL_PACKAGE)->isFieldExist(VID_COMMAND));
   EXPECT_EQ(connection->cancelFileMonitoring(L"/var/log/syslog"), ERR_SUCCESS);
   EXPECT_EQ(receivedFileName(CMD_CANCEL_FILE_MONITORING), L"/var/log/syslog");

   agentConfig().options["file-request-error"] = std::to_string(ERR_ACCESS_DENIED);
   EXPECT_EQ(connection->installPackage(L"pkg.deb", nullptr, nullptr), ERR_ACCESS_DENIED);
   EXPECT_EQ(connection->cancelFileMonitoring(L"/var/log/syslog"), ERR_ACCESS_DENIED);
}

TEST_F(AgentFiles, UpgradePackageIsStagedThenStartedWithItsHash)
{
   startAgent();
   auto connection = connect();
   std::string package = RandomContent(100000);
   WriteFile(local("agent-9.9.pkg"), package);

   uint32_t uploadId = 0;
   ASSERT_EQ(connection->uploadAgentUpgradePackage(Wide(local("agent-9.9.pkg")).c_str(), &uploadId), ERR_SUCCESS);
   ASSERT_NE(uploadId, 0u);
   EXPECT_TRUE(ReadFile(remote("upgrade-" + std::to_string(uploadId) + ".pkg")) == package);
   EXPECT_EQ(connection->startUpgrade(L"agent-9.9.pkg", uploadId, Wide(local("agent-9.9.pkg")).c_str()), ERR_SUCCESS);
   EXPECT_EQ(agent.lastReceived(CMD_UPGRADE_AGENT)->getFieldAsUInt32(VID_PACKAGE_UPLOAD_ID), uploadId);

   // By name: the agent finds the package in its own store, named without the server's path.
   WriteFile(remote("agent-9.9.pkg"), package);
   EXPECT_EQ(connection->startUpgrade(Wide(local("agent-9.9.pkg")).c_str(), 0, Wide(local("agent-9.9.pkg")).c_str()), ERR_SUCCESS);
   EXPECT_EQ(receivedFileName(CMD_UPGRADE_AGENT), L"agent-9.9.pkg");
   WriteFile(local("other.pkg"), "other");
   EXPECT_EQ(connection->startUpgrade(L"agent-9.9.pkg", 0, Wide(local("other.pkg")).c_str()), ERR_FILE_HASH_MISMATCH);

   size_t sent = agent.countReceived(CMD_UPGRADE_AGENT);
   EXPECT_EQ(connection->startUpgrade(L"agent-9.9.pkg", 0, Wide(local("unreadable.pkg")).c_str()), ERR_IO_FAILURE);
   EXPECT_EQ(agent.countReceived(CMD_UPGRADE_AGENT), sent);
}

TEST_F(AgentFiles, TransfersNeedAConnection)
{
   startAgent();
   auto connection = createConnection();
   WriteFile(local("f.bin"), "x");
   uint32_t uploadId = 0;
   EXPECT_EQ(connection->uploadFile(Wide(local("f.bin")).c_str()), ERR_NOT_CONNECTED);
   EXPECT_EQ(download(*connection, "f.bin", "copy.bin"), ERR_NOT_CONNECTED);
   EXPECT_EQ(connection->uploadAgentUpgradePackage(Wide(local("f.bin")).c_str(), &uploadId), ERR_NOT_CONNECTED);
   EXPECT_EQ(connection->startUpgrade(L"f.bin"), ERR_NOT_CONNECTED);
   EXPECT_FALSE(Exists(local("copy.bin")));
}
