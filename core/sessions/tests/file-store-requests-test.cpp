// The server file store through client requests: the listing by right or by
// extensions any session may download, renames and deletions that use only
// the last part of a name, and a stored file sent to the test agent.
#include "object-request-fixture.h"
#include "recording-session.h"
#include "wait-until.h"

#include <ovcore-nodes-file-upload.h>
#include <ovcore-server.h>

#include <ovbgtask.h>
#include <ovdirs.h>
#include <ovunicode.h>

#include <filesystem>
#include <map>

namespace
{
// A node whose status the test sets, as the upload job looks at it.
class UploadNode : public Node
{
 public:
   using Node::Node;
   void setStatusValue(int status) { m_status = status; }
};

std::wstring WideText(const std::string &text)
{
   wchar_t *wide = WideStringFromUTF8String(text.c_str());
   std::wstring result(wide);
   MemFree(wide);
   return result;
}
} // namespace

class FileStoreRequestTest : public ObjectRequestTest
{
 protected:
   void SetUp() override
   {
      ObjectRequestTest::SetUp();
      store = folder + "/data/files";
      std::filesystem::create_directories(store);
      std::filesystem::create_directories(folder + "/data/mibs");
      SetOrvaneDataDirectory(WideText(folder + "/data").c_str());
      watcher.enroll();
   }
   void TearDown() override
   {
      watcher.leave();
      SetOrvaneDataDirectory(nullptr);
      ObjectRequestTest::TearDown();
   }

   void put(const std::string &name, const std::string &content = "x", const char *subfolder = "files")
   {
      std::ofstream(folder + "/data/" + subfolder + "/" + name) << content;
   }
   bool exists(const std::string &name, const char *subfolder = "files") const
   {
      return std::filesystem::exists(std::filesystem::symlink_status(folder + "/data/" + subfolder + "/" + name));
   }

   // The listed names with their sizes; empty with rcc set otherwise.
   std::map<std::wstring, int64_t> list(RecordingClientSession &s, std::vector<const wchar_t *> extensions, uint32_t *rcc)
   {
      std::shared_ptr<OVCPMessage> reply = request(s, CMD_LIST_SERVER_FILES, 0,
                                                   [&](OVCPMessage &msg)
                                                   {
                                                      msg.setField(VID_EXTENSION_COUNT, static_cast<int32_t>(extensions.size()));
                                                      for (size_t i = 0; i < extensions.size(); i++)
                                                         msg.setField(VID_LIST_BASE + static_cast<uint32_t>(i), extensions[i]);
                                                   });
      *rcc = reply->getFieldAsUInt32(VID_RCC);
      std::map<std::wstring, int64_t> files;
      for (uint32_t i = 0; i < reply->getFieldAsUInt32(VID_INSTANCE_COUNT); i++)
      {
         wchar_t name[256];
         reply->getFieldAsString(VID_LIST_BASE_2 + 10 * i, name, 256);
         files[name] = reply->getFieldAsInt64(VID_LIST_BASE_2 + 10 * i + 1);
      }
      return files;
   }

   std::unique_ptr<RecordingClientSession> sessionWithRights(uint64_t rights)
   {
      std::unique_ptr<RecordingClientSession> s = userSession();
      s->setUserForTest(s->getUserId(), rights);
      return s;
   }

   std::string store;
   RecordingSession watcher{0};
};

TEST_F(FileStoreRequestTest, ListingShowsRegularFilesOfExactlyTheGivenExtensions)
{
   put("a.wav", "12345");
   put("b.WAV");
   put("c.txt");
   put("d.wav.bak");
   std::filesystem::create_directories(store + "/folder.wav");
   std::filesystem::create_symlink(store + "/a.wav", store + "/link.wav");

   uint32_t rcc;
   std::map<std::wstring, int64_t> all = list(session, {}, &rcc);
   EXPECT_EQ(rcc, RCC_SUCCESS);
   EXPECT_EQ(all, (std::map<std::wstring, int64_t>{{L"a.wav", 5}, {L"b.WAV", 1}, {L"c.txt", 1}, {L"d.wav.bak", 1}}))
       << "no folder, no link";
   EXPECT_EQ(list(session, {L"wav", L"bak"}, &rcc), (std::map<std::wstring, int64_t>{{L"a.wav", 5}, {L"d.wav.bak", 1}}));

   std::unique_ptr<RecordingClientSession> listener = sessionWithRights(0);
   EXPECT_EQ(list(*listener, {L"wav"}, &rcc), (std::map<std::wstring, int64_t>{{L"a.wav", 5}}))
       << "extensions every session may download need no right";
   EXPECT_EQ(rcc, RCC_SUCCESS);
   for (std::vector<const wchar_t *> refused : {std::vector<const wchar_t *>{}, {L"wav", L"txt"}, {L"WAV"}})
   {
      EXPECT_TRUE(list(*listener, refused, &rcc).empty());
      EXPECT_EQ(rcc, RCC_ACCESS_DENIED) << refused.size() << " extensions";
   }
}

TEST_F(FileStoreRequestTest, RenameAndDeleteUseOnlyTheLastPartOfANameAndTellEverySession)
{
   put("report.txt");
   put("IF-MIB.mib", "m", "mibs");
   auto rename = [&](const wchar_t *from, const wchar_t *to)
   {
      return request(session, CMD_RENAME_FILE, 0,
                     [&](OVCPMessage &msg)
                     {
                        msg.setField(VID_FILE_NAME, from);
                        msg.setField(VID_NEW_FILE_NAME, to);
                     })
          ->getFieldAsUInt32(VID_RCC);
   };
   auto remove = [&](const wchar_t *name, bool mib)
   {
      return request(session, CMD_DELETE_FILE, 0,
                     [&](OVCPMessage &msg)
                     {
                        msg.setField(VID_FILE_NAME, name);
                        msg.setField(VID_MIB_FILE, mib);
                     })
          ->getFieldAsUInt32(VID_RCC);
   };
   struct Case
   {
      const wchar_t *from;
      const wchar_t *to;
      uint32_t rcc;
   } renames[] = {
       {L"../../files/report.txt", L"..\\moved.txt", RCC_SUCCESS}, {L"moved.txt", L"..", RCC_IO_ERROR}, {L"moved.txt", L"sub/", RCC_IO_ERROR},
       {L".", L"x.txt", RCC_IO_ERROR},                          {L"missing.txt", L"y.txt", RCC_IO_ERROR},
   };
   for (const Case &c : renames)
      EXPECT_EQ(rename(c.from, c.to), c.rcc) << testing::PrintToString(std::wstring(c.from)) << " to " << testing::PrintToString(std::wstring(c.to));
   EXPECT_TRUE(exists("moved.txt"));
   EXPECT_FALSE(exists("report.txt"));
   EXPECT_EQ(watcher.notices, (std::vector<std::pair<uint32_t, uint32_t>>{{NOTIFY_FILE_STORE_CHANGED, 0}})) << "only the rename that took place";

   EXPECT_EQ(remove(L"..", false), RCC_IO_ERROR);
   EXPECT_EQ(remove(L"IF-MIB.mib", false), RCC_IO_ERROR) << "not in the general folder";
   EXPECT_EQ(remove(L"../files/IF-MIB.mib", true), RCC_SUCCESS);
   EXPECT_EQ(remove(L"/etc/moved.txt", false), RCC_SUCCESS);
   EXPECT_FALSE(exists("IF-MIB.mib", "mibs"));
   EXPECT_FALSE(exists("moved.txt"));
   EXPECT_EQ(watcher.notices, (std::vector<std::pair<uint32_t, uint32_t>>{
                                  {NOTIFY_FILE_STORE_CHANGED, 0}, {NOTIFY_FILE_STORE_CHANGED, 1}, {NOTIFY_FILE_STORE_CHANGED, 0}}));

   std::unique_ptr<RecordingClientSession> reader = sessionWithRights(SYSTEM_ACCESS_READ_SERVER_FILES);
   put("kept.txt");
   EXPECT_EQ(request(*reader, CMD_DELETE_FILE, 0, [](OVCPMessage &msg) { msg.setField(VID_FILE_NAME, L"kept.txt"); })->getFieldAsUInt32(VID_RCC),
             RCC_ACCESS_DENIED);
   EXPECT_TRUE(exists("kept.txt"));
}

TEST_F(FileStoreRequestTest, AStoredFileGoesToTheNodesAgent)
{
   g_fileTransferThreadPool = ThreadPoolCreate(L"FILE-TRANSFER", 1, 4);
   agent.config().fileRoot = folder;
   ASSERT_TRUE(agent.start());
   auto node = Insert(std::make_shared<UploadNode>(L"upload-target", InetAddress::LOOPBACK, 0));
   node->setStatusValue(STATUS_NORMAL);
   node->setAgentPort(agent.port());
   node->updateCapabilities(NC_IS_NATIVE_AGENT, true);
   auto container = Insert(std::make_shared<Container>(L"not-a-node"));
   put("payload.bin", "agent data");

   std::unique_ptr<RecordingClientSession> user = userSession();
   auto upload = [&](RecordingClientSession &s, uint32_t objectId, const wchar_t *local)
   {
      return request(s, CMD_UPLOAD_FILE_TO_AGENT, objectId,
                     [local](OVCPMessage &msg)
                     {
                        if (local != nullptr)
                           msg.setField(VID_FILE_NAME, local);
                        msg.setField(VID_DESTINATION_FILE_NAME, L"received.bin");
                     });
   };
   EXPECT_EQ(upload(*user, node->getId(), L"payload.bin")->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED);
   ASSERT_FALSE(user->audit().empty());
   EXPECT_EQ(user->audit().back().text, L"Access denied on upload file to node upload-target");
   EXPECT_EQ(upload(session, container->getId(), L"payload.bin")->getFieldAsUInt32(VID_RCC), RCC_INCOMPATIBLE_OPERATION);
   EXPECT_EQ(upload(session, 0x7FFFFFF0, L"payload.bin")->getFieldAsUInt32(VID_RCC), RCC_INVALID_OBJECT_ID);
   EXPECT_EQ(upload(session, node->getId(), nullptr)->getFieldAsUInt32(VID_RCC), RCC_INVALID_ARGUMENT);

   std::shared_ptr<OVCPMessage> reply = upload(session, node->getId(), L"payload.bin");
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_NE(reply->getFieldAsUInt64(VID_TASK_ID), 0u);
   EXPECT_EQ(session.audit().back().text, L"File upload to node upload-target initiated, local=\"payload.bin\", remote=\"received.bin\"");
   EXPECT_TRUE(WaitUntil(
       [&]
       {
          std::ifstream file(folder + "/received.bin");
          std::stringstream content;
          content << file.rdbuf();
          return content.str() == "agent data";
       },
       20000));
   EXPECT_TRUE(WaitUntil(
       []
       {
          for (const std::shared_ptr<BackgroundTask> &task : GetBackgroundTasks())
             if (!task->isFinished())
                return false;
          return true;
       },
       20000));
   ThreadPoolDestroy(g_fileTransferThreadPool);
   g_fileTransferThreadPool = nullptr;
}
