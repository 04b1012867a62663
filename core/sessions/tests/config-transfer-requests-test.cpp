// Configuration export and import requests on sessions without a socket:
// the rights they need, the checks of the exported templates, inline
// imports and uploaded ones (complete or broken off); and predefined
// graphs with their owners, access lists and name rule.
#include "message-text.h"
#include "object-request-fixture.h"

#include <ovcore-classes-template.h>
#include <ovcore-config-tools-graphs.h>
#include <ovcore-security-system-rights.h>

#include <ovdirs.h>
#include <ovuuid.h>

#include <filesystem>
#include <sys/stat.h>

namespace
{
// Both the rights loop of the first export test and the exporter built there rest on these four;
// the loop takes one away at a time.
const uint64_t EXPORT_RIGHTS[] = {SYSTEM_ACCESS_SERVER_CONFIG, SYSTEM_ACCESS_CONFIGURE_TRAPS, SYSTEM_ACCESS_VIEW_EVENT_DB, SYSTEM_ACCESS_EPP};

// Builds a file transfer message by encoding it raw and decoding it again, so that payload and
// flags sit in it as in a received one. With last set, MF_END_OF_FILE marks the end of the upload.
std::unique_ptr<OVCPMessage> Chunk(uint16_t code, uint32_t requestId, const std::string &data, bool last)
{
   // The size in a raw header is in network byte order, so it needs ntohl before it can serve as
   // the buffer length.
   OVCP_MESSAGE *raw = CreateRawOVCPMessage(code, requestId, last ? MF_END_OF_FILE : 0, data.data(), data.size());
   std::unique_ptr<OVCPMessage> chunk(OVCPMessage::deserialize(raw, ntohl(raw->size)));
   MemFree(raw);
   return chunk;
}

// The lambda keeps the pointer, not the text, so the string must outlive the request. Callers pass
// literals, directly or through a case table.
std::function<void(OVCPMessage &)> Content(const char *text)
{
   return [text](OVCPMessage &msg) { msg.setFieldFromUtf8String(VID_IMPORT_CONTENT, text); };
}
} // namespace

// Notes, when the export's reply goes out, the export files of the data
// folder then (the file is sent and deleted right after) with their modes.
class ExportWatchingSession : public RecordingClientSession
{
 public:
   explicit ExportWatchingSession(const std::string &folder) : m_folder(folder) {}
   // The folder is listed before the base class handles the message, while the export file still
   // exists. This runs for every message sent, so a file present during two sends would be noted
   // twice.
   bool sendMessage(const OVCPMessage &msg) override
   {
      for (const auto &entry : std::filesystem::directory_iterator(m_folder))
      {
         std::string name = entry.path().filename().string();
         struct stat st;
         // rfind with position 0 is a prefix test. The mask drops the file type bits and keeps the
         // permissions: a regular file's 0100600 becomes 0600.
         if ((name.rfind("export-", 0) == 0) && (stat(entry.path().c_str(), &st) == 0))
            exportFiles.emplace_back(name, st.st_mode & 0777);
      }
      return RecordingClientSession::sendMessage(msg);
   }
   std::vector<std::pair<std::string, mode_t>> exportFiles;

 private:
   std::string m_folder;
};

// Points the server's data directory at the fixture's folder for each test, so that the export and
// import files made by requests can be counted there.
class ConfigTransferRequestTest : public ObjectRequestTest
{
 protected:
   void SetUp() override
   {
      ObjectRequestTest::SetUp();
      // Widens the path char by char, which is right for ASCII paths.
      std::wstring data(folder.begin(), folder.end());
      SetOrvaneDataDirectory(data.c_str());
   }
   void TearDown() override
   {
      // Undone in the reverse order of SetUp: the directory setting goes first, then the base
      // fixture.
      SetOrvaneDataDirectory(nullptr);
      ObjectRequestTest::TearDown();
   }

   // Replaces only the system rights and keeps the user id, so object access granted to
   // getUserId() still applies to the session.
   std::unique_ptr<RecordingClientSession> sessionWithRights(uint64_t rights)
   {
      auto s = userSession();
      s->setUserForTest(s->getUserId(), rights);
      return s;
   }
   // Export and import files left in the data folder.
   size_t filesInDataFolder() const
   {
      // Counts by name prefix, so anything else in the folder does not disturb the checks for
      // leftovers.
      size_t count = 0;
      for (const auto &entry : std::filesystem::directory_iterator(folder))
      {
         std::string name = entry.path().filename().string();
         if ((name.rfind("export-", 0) == 0) || (name.rfind("import-", 0) == 0))
            count++;
      }
      return count;
   }
};

TEST_F(ConfigTransferRequestTest, ExportNeedsAllFourRightsAndReadableTemplates)
{
   for (uint64_t missing : EXPORT_RIGHTS)
   {
      // Joins all four rights, then the session gets them without the missing one. With
      // SYSTEM_ACCESS_EPP missing, for example, the other three remain and the request must still
      // be refused.
      uint64_t rights = 0;
      for (uint64_t right : EXPORT_RIGHTS)
         rights |= right;
      auto s = sessionWithRights(rights & ~missing);
      EXPECT_EQ(request(*s, CMD_EXPORT_CONFIGURATION, 0)->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED) << std::hex << missing;
   }

   // A node is an existing object of the wrong class, which sets the incompatible operation code
   // apart from the one for an unknown id.
   auto node = Insert(std::make_shared<Node>(L"not-a-template", Address(L"10.63.0.1"), 0));
   auto secret = Insert(std::make_shared<Template>(L"secret template"));
   auto exporter = sessionWithRights(SYSTEM_ACCESS_SERVER_CONFIG | SYSTEM_ACCESS_CONFIGURE_TRAPS | SYSTEM_ACCESS_VIEW_EVENT_DB | SYSTEM_ACCESS_EPP);
   // The user may read the template object but gets nothing more, and the export below is still
   // refused: plain read access does not cover the data collection configuration.
   secret->setUserAccess(exporter->getUserId(), OBJECT_ACCESS_READ);
   auto exportOf = [&](std::vector<uint32_t> ids)
   {
      return request(*exporter, CMD_EXPORT_CONFIGURATION, 0,
                     [ids](OVCPMessage &msg) { msg.setFieldFromInt32Array(VID_OBJECT_LIST, ids.size(), ids.data()); })
          ->getFieldAsUInt32(VID_RCC);
   };
   EXPECT_EQ(exportOf({0xFFFFFF}), RCC_INVALID_OBJECT_ID);
   EXPECT_EQ(exportOf({node->getId()}), RCC_INCOMPATIBLE_OPERATION);
   // The order of the ids matters. The unreadable template comes first, so its code is returned;
   // if the check went on and the last failure won, the node would give
   // RCC_INCOMPATIBLE_OPERATION.
   EXPECT_EQ(exportOf({secret->getId(), node->getId()}), RCC_ACCESS_DENIED) << "the first failure ends the request";
   // Three refused requests leave one record: the unknown id and the wrong class are not audited,
   // the denied access is. The assertion also guards the index below.
   ASSERT_EQ(exporter->audit().size(), 1u);
   EXPECT_EQ(exporter->audit()[0].text, L"Access denied on reading data collection configuration for object secret template");
   EXPECT_EQ(filesInDataFolder(), 0u) << "a refused export leaves no file";
}

// A file delivery policy naming a file the store does not hold cannot be
// exported whole: the problem lines refuse the export unless told otherwise.
TEST_F(ConfigTransferRequestTest, ProblemsOfATemplateRefuseTheExportUnlessAccepted)
{
   auto tmpl = Insert(std::make_shared<Template>(L"web"));
   char guid[64];
   OVCPMessage policy;
   policy.setField(VID_NAME, L"files");
   policy.setField(VID_POLICY_TYPE, L"FileDelivery");
   // The nested element names make up the path of the file: "/opt/app" and "f0" give the
   // "/opt/app/f0" expected in the error text. The GUID is freshly generated, so no stored file
   // can match it.
   policy.setFieldFromUtf8String(VID_CONTENT, (std::string("<FileDeliveryPolicy><elements><element name=\"/opt/app\"><children><element name=\"f0\"><guid>") +
                                                uuid::generate().toStringA(guid) + "</guid></element></children></element></elements></FileDeliveryPolicy>")
                                                   .c_str());
   // Without the policy the template would have no problem to report, so the test stops here if it
   // was not stored.
   ASSERT_FALSE(tmpl->updatePolicyFromMessage(policy).isNull());
   uint32_t id = tmpl->getId();
   auto exportWith = [&](uint32_t flags)
   {
      return request(session, CMD_EXPORT_CONFIGURATION, 0,
                     [&](OVCPMessage &msg)
                     {
                        msg.setFieldFromInt32Array(VID_OBJECT_LIST, 1, &id);
                        msg.setField(VID_FLAGS, flags);
                     });
   };
   auto refused = exportWith(0);
   EXPECT_EQ(refused->getFieldAsUInt32(VID_RCC), RCC_EXPORT_FAILED);
   EXPECT_NE(FieldText(*refused, VID_ERROR_TEXT).find(L"File \"/opt/app/f0\" in policy \"files\" of template \"web\""), std::wstring::npos)
       << FieldText(*refused, VID_ERROR_TEXT);
   EXPECT_EQ(filesInDataFolder(), 0u) << "the refused export's file is gone";
   // The same template with the same missing file now goes through; only the flags differ from the
   // refused request.
   EXPECT_EQ(exportWith(1)->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(filesInDataFolder(), 0u);
}

TEST_F(ConfigTransferRequestTest, EachExportFileHasANameOfItsOwnAndOnlyTheServerReadsIt)
{
   ExportWatchingSession watcher(folder);
   watcher.enterState(true, true);
   mode_t previousMask = umask(0); // a mode left to the mask would show as more than 0600
   // Two exports are needed to show that names differ. Neither sends an object list, and an export
   // without objects succeeds.
   for (int i = 0; i < 2; i++)
      EXPECT_EQ(request(watcher, CMD_EXPORT_CONFIGURATION, 0)->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   // The mask belongs to the whole process, so it is put back before the assertion below can end
   // the test early.
   umask(previousMask);
   // One file per export, seen when its reply goes out. The indexes below rely on both being
   // there.
   ASSERT_EQ(watcher.exportFiles.size(), 2u);
   EXPECT_NE(watcher.exportFiles[0].first, watcher.exportFiles[1].first);
   for (const auto &[name, mode] : watcher.exportFiles)
   {
      EXPECT_EQ(mode, 0600u) << name;
      // Only the length is checked: 7 characters of prefix, 36 of UUID text and 5 of extension
      // make 48.
      EXPECT_EQ(name.size(), std::string("export-").size() + 36 + std::string(".json").size()) << name << " is named by a UUID";
   }
   EXPECT_EQ(filesInDataFolder(), 0u);
}

TEST_F(ConfigTransferRequestTest, InlineImportsAnswerWithTheImportsCodeAndText)
{
   auto stranger = userSession();
   EXPECT_EQ(request(*stranger, CMD_IMPORT_CONFIGURATION, 0, Content("{}"))->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED);
   // The upload is refused at the request itself, so no import file may have been created for it,
   // as the count below confirms.
   EXPECT_EQ(request(*stranger, CMD_IMPORT_CONFIGURATION_FROM_FILE, 0)->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED);
   EXPECT_EQ(filesInDataFolder(), 0u);

   auto importer = sessionWithRights(SYSTEM_ACCESS_IMPORT_CONFIGURATION);
   EXPECT_EQ(request(*importer, CMD_IMPORT_CONFIGURATION, 0)->getFieldAsUInt32(VID_RCC), RCC_INVALID_ARGUMENT) << "no content";
   // Each row pairs a document with its reply code and the field that must carry the text: the
   // result field on success, the error field otherwise. The first document has only empty
   // sections and succeeds; the second has a template entry and is refused, as is the XML one. The
   // last opens like JSON but does not parse.
   const struct
   {
      const char *content;
      uint32_t rcc;
      uint32_t textField;
   } cases[] = {
       {"{\"formatVersion\": 6, \"events\": [], \"syslog\": {}, \"server\": {\"version\": \"1\"}}", RCC_SUCCESS, VID_EXECUTION_RESULT},
       {"{\"formatVersion\": 6, \"templates\": [{\"guid\": \"x\"}]}", RCC_NOT_IMPLEMENTED, VID_ERROR_TEXT},
       {"<configuration></configuration>", RCC_NOT_IMPLEMENTED, VID_ERROR_TEXT},
       {"{ not json", RCC_CONFIG_PARSE_ERROR, VID_ERROR_TEXT},
   };
   for (const auto &c : cases)
   {
      auto reply = request(*importer, CMD_IMPORT_CONFIGURATION, 0, Content(c.content));
      EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), c.rcc) << c.content;
      EXPECT_TRUE(reply->isFieldExist(c.textField)) << c.content;
   }
   // Two sections with entries, to show that the error text names both and not just the first one
   // met.
   auto refused = request(*importer, CMD_IMPORT_CONFIGURATION, 0, Content("{\"templates\": [1], \"actions\": [2]}"));
   EXPECT_NE(FieldText(*refused, VID_ERROR_TEXT).find(L"templates, actions"), std::wstring::npos)
       << "nothing is reported imported that was not: " << FieldText(*refused, VID_ERROR_TEXT);
}

TEST_F(ConfigTransferRequestTest, AnUploadedDocumentIsImportedOnceCompleteAndThenGone)
{
   auto importer = sessionWithRights(SYSTEM_ACCESS_IMPORT_CONFIGURATION);
   // Plays a whole upload: sends the request, checks the acceptance, then hands the chunks
   // straight to the file transfer handler. Clearing the sent messages first makes the acceptance
   // message 0 and a final result message 1.
   auto upload = [&](uint32_t requestId, const std::vector<std::unique_ptr<OVCPMessage>> &chunks)
   {
      importer->clearSent();
      auto msg = new OVCPMessage(CMD_IMPORT_CONFIGURATION_FROM_FILE, requestId);
      importer->dispatch(msg);
      // Read without waiting, so the acceptance must have been sent by the time dispatch returns.
      std::vector<std::shared_ptr<OVCPMessage>> first = importer->sent();
      EXPECT_EQ(first.size(), 1u);
      if (!first.empty())
         EXPECT_FALSE(first[0]->isFieldExist(VID_RCC)) << "the acceptance carries no code";
      // Each chunk is copied because the session gets a raw pointer that the test does not free,
      // while the vector keeps its own message.
      for (const auto &chunk : chunks)
         importer->processFileTransferMessage(new OVCPMessage(*chunk));
   };

   std::vector<std::unique_ptr<OVCPMessage>> complete;
   // The document is cut so that the first chunk is not valid JSON alone and "rules" arrives only
   // with the second. An error naming rules therefore proves that both were joined. The id 21 ties
   // the chunks to their request.
   complete.push_back(Chunk(CMD_FILE_DATA, 21, "{\"formatVersion\": 6,", false));
   complete.push_back(Chunk(CMD_FILE_DATA, 21, " \"rules\": [{\"guid\": \"r\"}]}", true));
   upload(21, complete);
   ASSERT_TRUE(importer->waitForSent(2));
   std::shared_ptr<OVCPMessage> result = importer->sent()[1];
   EXPECT_EQ(result->getId(), 21u);
   EXPECT_EQ(result->getFieldAsUInt32(VID_RCC), RCC_NOT_IMPLEMENTED);
   EXPECT_NE(FieldText(*result, VID_ERROR_TEXT).find(L"rules"), std::wstring::npos) << "the whole document was read";
   // Polled, since the reply may go out before the file is deleted.
   EXPECT_TRUE(WaitUntil([&] { return filesInDataFolder() == 0; })) << "the uploaded file is deleted";

   std::vector<std::unique_ptr<OVCPMessage>> broken;
   // No chunk of this upload carries the end mark; the abort message with the same request id ends
   // it instead.
   broken.push_back(Chunk(CMD_FILE_DATA, 22, "{\"formatVersion\"", false));
   broken.push_back(Chunk(CMD_ABORT_FILE_TRANSFER, 22, "", false));
   upload(22, broken);
   EXPECT_TRUE(WaitUntil([&] { return filesInDataFolder() == 0; }));
   // Expected to time out, so a passing run spends the full 300 ms here. The acceptance is the one
   // message counted.
   EXPECT_FALSE(importer->waitForSent(2, std::chrono::milliseconds(300))) << "a broken-off upload gets no second reply";
}

class GraphRequestTest : public ObjectRequestTest
{
 protected:
   // The save's reply: its code, and the graph's id on success.
   std::shared_ptr<OVCPMessage> save(RecordingClientSession &s, uint32_t graphId, const wchar_t *name, uint32_t flags,
                                     std::vector<std::pair<uint32_t, uint32_t>> acl = {}, bool overwrite = false)
   {
      // Captured by value, the access list included. A graphId of 0 asks for a new graph; another
      // value names the graph to change.
      return request(s, CMD_SAVE_GRAPH, 0,
                     [=](OVCPMessage &msg)
                     {
                        msg.setField(VID_GRAPH_ID, graphId);
                        msg.setField(VID_NAME, name);
                        msg.setField(VID_FLAGS, flags);
                        msg.setField(VID_GRAPH_CONFIG, L"<chart/>");
                        msg.setField(VID_OVERWRITE, static_cast<int16_t>(overwrite ? 1 : 0));
                        msg.setField(VID_ACL_SIZE, static_cast<uint32_t>(acl.size()));
                        for (size_t i = 0; i < acl.size(); i++)
                        {
                           // Entries lie flat as pairs of user id and rights, two fields each:
                           // entry 0 takes offsets 0 and 1, entry 1 takes 2 and 3.
                           msg.setField(VID_LIST_BASE_2 + 2 * static_cast<uint32_t>(i), acl[i].first);
                           msg.setField(VID_LIST_BASE_2 + 2 * static_cast<uint32_t>(i) + 1, acl[i].second);
                        }
                     });
   }
   std::vector<uint32_t> listed(RecordingClientSession &s, bool templates)
   {
      auto reply = request(s, CMD_GET_GRAPH_LIST, 0, [=](OVCPMessage &msg) { msg.setField(VID_GRAPH_TEMPLATE, static_cast<int16_t>(templates)); });
      std::vector<uint32_t> ids;
      // Each graph takes a block of ten fields that begins with its id, so the second graph's id
      // is at VID_LIST_BASE + 10.
      for (uint32_t i = 0; i < reply->getFieldAsUInt32(VID_NUM_GRAPHS); i++)
         ids.push_back(reply->getFieldAsUInt32(VID_LIST_BASE + 10 * i));
      return ids;
   }
   uint32_t graphRequest(RecordingClientSession &s, uint16_t code, uint32_t graphId)
   {
      return request(s, code, 0, [=](OVCPMessage &msg) { msg.setField(VID_GRAPH_ID, graphId); })->getFieldAsUInt32(VID_RCC);
   }
};

TEST_F(GraphRequestTest, OwnersAndTheirAccessListsDecide)
{
   auto owner = userSession();
   auto reader = userSession();
   auto stranger = userSession();
   auto created = save(*owner, 0, L"Traffic", 0, {{reader->getUserId(), GRAPH_ACCESS_READ}});
   ASSERT_EQ(created->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   uint32_t graphId = created->getFieldAsUInt32(VID_GRAPH_ID);
   ASSERT_NE(graphId, 0u);
   EXPECT_EQ(owner->audit().back().text, L"Predefined graph [" + std::to_wstring(graphId) + L"] saved");

   EXPECT_EQ(listed(*reader, false), std::vector<uint32_t>{graphId});
   EXPECT_TRUE(listed(*reader, true).empty()) << "the other list holds only templates";
   EXPECT_TRUE(listed(*stranger, false).empty());
   auto one = request(*reader, CMD_GET_GRAPH, 0, [=](OVCPMessage &msg) { msg.setField(VID_GRAPH_ID, graphId); });
   EXPECT_EQ(one->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(FieldText(*one, VID_LIST_BASE + 3), L"Traffic");
   EXPECT_EQ(FieldText(*one, VID_LIST_BASE + 4), L"<chart/>");
   EXPECT_EQ(one->getFieldAsUInt32(VID_LIST_BASE + 1), owner->getUserId());
   EXPECT_EQ(one->getFieldAsUInt32(VID_LIST_BASE + 6), 1u);
   // An existing graph without access and an unknown id give different codes, so the two checks
   // can be told apart.
   EXPECT_EQ(graphRequest(*stranger, CMD_GET_GRAPH, graphId), RCC_ACCESS_DENIED);
   EXPECT_EQ(graphRequest(*stranger, CMD_GET_GRAPH, graphId + 1000), RCC_INVALID_GRAPH_ID);

   // The reader's entry grants read only. Seeing the graph is not enough to save or delete it, and
   // both refusals are audited.
   EXPECT_EQ(save(*reader, graphId, L"Traffic", 0)->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED);
   EXPECT_EQ(reader->audit().back().text, L"Access denied on saving predefined graph [" + std::to_wstring(graphId) + L"]");
   EXPECT_FALSE(reader->audit().back().success);
   EXPECT_EQ(graphRequest(*reader, CMD_DELETE_GRAPH, graphId), RCC_ACCESS_DENIED);
   EXPECT_EQ(reader->audit().back().text, L"Access denied on predefined graph [" + std::to_wstring(graphId) + L"] deletion");

   EXPECT_EQ(graphRequest(*owner, CMD_DELETE_GRAPH, graphId), RCC_SUCCESS);
   EXPECT_EQ(owner->audit().back().text, L"Predefined graph [" + std::to_wstring(graphId) + L"] deleted");
   EXPECT_EQ(graphRequest(*owner, CMD_GET_GRAPH, graphId), RCC_INVALID_GRAPH_ID);
   // Taken after the successful deletion has been recorded, so the repeated deletion must leave
   // the count as it is.
   size_t records = owner->audit().size();
   EXPECT_EQ(graphRequest(*owner, CMD_DELETE_GRAPH, graphId), RCC_INVALID_GRAPH_ID);
   EXPECT_EQ(owner->audit().size(), records) << "other results write nothing";
}

TEST_F(GraphRequestTest, NamesAreUniquePerFlagsUnlessOverwritten)
{
   auto owner = userSession();
   uint32_t first = save(*owner, 0, L"Load", 0)->getFieldAsUInt32(VID_GRAPH_ID);
   EXPECT_EQ(save(*owner, 0, L"Load", 0)->getFieldAsUInt32(VID_RCC), RCC_OBJECT_ALREADY_EXISTS);
   auto otherFlags = save(*owner, 0, L"Load", GRAPH_FLAG_TEMPLATE);
   EXPECT_EQ(otherFlags->getFieldAsUInt32(VID_RCC), RCC_SUCCESS) << "the same name with other flags is no conflict";
   EXPECT_NE(otherFlags->getFieldAsUInt32(VID_GRAPH_ID), first);

   auto colleague = userSession();
   // The overwrite flag lifts the name conflict but not the access check: the code is access
   // denied, not already exists.
   EXPECT_EQ(save(*colleague, 0, L"Load", 0, {}, true)->getFieldAsUInt32(VID_RCC), RCC_ACCESS_DENIED)
       << "overwriting needs the right to change the namesake";
   // The request passes graph id 0, yet the reply must give the first graph's id: the namesake is
   // changed in place. Its access list is replaced too, which is why the colleague can list it
   // afterwards.
   auto overwritten = save(*owner, 0, L"Load", 0, {{colleague->getUserId(), GRAPH_ACCESS_READ}}, true);
   EXPECT_EQ(overwritten->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(overwritten->getFieldAsUInt32(VID_GRAPH_ID), first) << "the namesake takes the new definition";
   EXPECT_EQ(listed(*colleague, false), std::vector<uint32_t>{first});
}

TEST_F(GraphRequestTest, SavesReachTheSessionsThatMayReadTheGraphAndDeletionsEveryone)
{
   auto owner = userSession();
   auto reader = userSession();
   auto stranger = userSession();
   // Updates and deletion notices are watched on registered sessions. The owner and the editor
   // stay unregistered and only make requests.
   RegisterClientSession(reader.get());
   RegisterClientSession(stranger.get());
   reader->clearSent();
   stranger->clearSent();

   auto editor = userSession();
   // The editor needs write access for the second save. That save sends the same list again, so
   // the reader keeps its access and is told of it.
   std::vector<std::pair<uint32_t, uint32_t>> acl = {{reader->getUserId(), GRAPH_ACCESS_READ},
                                                     {editor->getUserId(), GRAPH_ACCESS_READ | GRAPH_ACCESS_WRITE}};
   uint32_t graphId = save(*owner, 0, L"Latency", 0, acl)->getFieldAsUInt32(VID_GRAPH_ID);
   ASSERT_TRUE(reader->waitForSent(1));
   std::shared_ptr<OVCPMessage> update = reader->sent()[0];
   EXPECT_EQ(update->getCode(), CMD_GRAPH_UPDATE);
   EXPECT_EQ(update->getFieldAsUInt32(VID_NUM_GRAPHS), 1u);
   EXPECT_EQ(update->getFieldAsUInt32(VID_LIST_BASE), graphId);
   EXPECT_EQ(FieldText(*update, VID_LIST_BASE + 3), L"Latency");

   reader->clearSent();
   EXPECT_EQ(save(*editor, graphId, L"Latency", 0, acl)->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   // Waits for the message code rather than a count, so another kind of message arriving first
   // does not end the wait.
   ASSERT_TRUE(WaitUntil(
       [&]
       {
          for (const auto &msg : reader->sent())
             if (msg->getCode() == CMD_GRAPH_UPDATE)
                return true;
          return false;
       }));
   for (const auto &msg : reader->sent())
      if (msg->getCode() == CMD_GRAPH_UPDATE)
         EXPECT_EQ(msg->getFieldAsUInt32(VID_LIST_BASE + 1), owner->getUserId()) << "the stored owner, not the user who saved";

   reader->clearSent();
   EXPECT_EQ(graphRequest(*owner, CMD_DELETE_GRAPH, graphId), RCC_SUCCESS);
   for (RecordingClientSession *s : {reader.get(), stranger.get()})
   {
      ASSERT_TRUE(WaitUntil(
          [&]
          {
             // The first deletion notice found decides: its data must be the graph's id, or the
             // wait fails.
             for (const auto &msg : s->sent())
                if ((msg->getCode() == CMD_NOTIFY) && (msg->getFieldAsUInt32(VID_NOTIFICATION_CODE) == NOTIFY_PREDEFINED_GRAPHS_DELETED))
                   return msg->getFieldAsUInt32(VID_NOTIFICATION_DATA) == graphId;
             return false;
          }));
   }
   // The stranger's messages were last cleared before the first save, so this covers both saves.
   for (const auto &msg : stranger->sent())
      EXPECT_NE(msg->getCode(), CMD_GRAPH_UPDATE) << "a graph it may not read stays unknown to it";
   // Registration was given plain pointers, and the sessions are destroyed when the test returns,
   // so they have to be taken out first.
   UnregisterClientSession(reader.get());
   UnregisterClientSession(stranger.get());
}
