// Requests of the reporting range forwarded to a reporting server of the
// test's own (an inter-server peer that answers and records them) with the
// user's identity, refused without the right and answered RCC_COMM_FAILURE
// while the reporting server is down; report definitions uploaded through
// a staging file and streamed on to it; the configuration sent after each
// new connection, data views of what the user may read, result files routed
// to the session that asked, and the reporting server's own messages.
#include "audit-recorder.h"
#include "file-chunks.h"
#include "isc-test-peer.h"
#include "lookup-tree.h"
#include "object-session-fixture.h"
#include "reporting-link.h"

#include <ovcore-sessions-reporting.h>
#include <ovcore-security-system-rights.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-events-nc.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-kernel-scheduler.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-security-tokens.h>

#include <ovdirs.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
// The tests send this code as a bare number and look for the same number at the peer, which shows
// that a request is forwarded under its own code.
constexpr uint16_t REPORT_LIST_CODE = 0x1105;

// The peer answers forwarded requests itself and says that every report needs a data view, so each
// execution is preceded by a question about it. Tests that count or look up these questions depend
// on this setting.
ISCTestPeerBehaviour ReportingServer()
{
   ISCTestPeerBehaviour behaviour;
   behaviour.services = {0};
   behaviour.answerReportingRequests = true;
   behaviour.dataViewRequired = true;
   return behaviour;
}

// The text passes through a buffer of 256 characters including the terminator, so this fits only
// fields known to be shorter, such as names, tokens and the short job definitions used here.
std::wstring Text(const OVCPMessage &msg, uint32_t fieldId)
{
   wchar_t text[256];
   return msg.getFieldAsString(fieldId, text, 256);
}

class ReportingServerRequestTest : public ObjectSessionTest
{
 protected:
   // Everything the link depends on is set before it is opened: the data folder for staging files
   // and the absence of a mail channel. The configuration goes out as soon as the connection is
   // made, so a later change would miss it.
   void SetUp() override
   {
      ObjectSessionTest::SetUp();
      // The process id keeps test processes that run at the same time out of each other's folders.
      // Removing the folder first clears what an earlier process with the same id may have left.
      dataFolder = testing::TempDir() + "reporting-" + std::to_string(getpid());
      std::filesystem::remove_all(dataFolder);
      std::filesystem::create_directories(dataFolder);
      // Each char is widened by itself, which is right for a path of plain ASCII characters.
      std::wstring folder(dataFolder.begin(), dataFolder.end());
      SetOrvaneDataDirectory(folder.c_str());
      ConfigDelete(L"DefaultNotificationChannel.SMTP.Text");
      // Port 0 means the peer is not listening, so the test stops here and not at a less telling
      // connection failure.
      ASSERT_NE(peer.port(), 0);
      ASSERT_TRUE(ConnectToReportingServer(InetAddress::LOOPBACK, peer.port()));
   }
   // The link is closed before the base fixture is taken down, and the folder goes last, once the
   // uploads that write into it have ended.
   void TearDown() override
   {
      DisconnectFromReportingServer();
      ObjectSessionTest::TearDown();
      std::filesystem::remove_all(dataFolder);
   }
   // The peer's record covers its whole life and survives a dropped connection. A test that
   // expects one more message has to compare with a count taken earlier, not with 1.
   size_t countOfCode(uint16_t code)
   {
      size_t count = 0;
      for (const auto &msg : peer.received())
         count += (msg->getCode() == code) ? 1 : 0;
      return count;
   }
   // The configuration of one more connection, after the peer ended the last.
   std::shared_ptr<OVCPMessage> configurationAfterReconnect()
   {
      // The count is taken before the connection is dropped; otherwise the configuration of the
      // earlier connection could pass for the new one.
      size_t before = countOfCode(CMD_CONFIGURE_REPORTING_SERVER);
      peer.dropConnection();
      // Each round of the wait also tries to bring the link back. While that fails, the && skips
      // the count, and the wait goes on until the link is up and a further configuration has
      // arrived.
      bool sent = WaitUntil([&] { return KeepReportingServerConnection() && (countOfCode(CMD_CONFIGURE_REPORTING_SERVER) > before); });
      return sent ? receivedOfCode(CMD_CONFIGURE_REPORTING_SERVER) : nullptr;
   }
   // The loop does not stop at the first match, so the result is the latest message with this
   // code, or null when none has come. After several requests with one code, this is the one just
   // sent.
   std::shared_ptr<OVCPMessage> receivedOfCode(uint16_t code)
   {
      std::shared_ptr<OVCPMessage> found;
      for (const auto &msg : peer.received())
         if (msg->getCode() == code)
            found = msg;
      return found;
   }
   size_t stagingFileCount() const
   {
      // If the folder does not exist yet, the error code is set and the count stays 0, so a folder
      // never made counts as empty.
      std::filesystem::path files = std::filesystem::path(dataFolder) / "files";
      std::error_code error;
      size_t count = 0;
      for (auto it = std::filesystem::directory_iterator(files, error); !error && (it != std::filesystem::directory_iterator()); ++it)
         count++;
      return count;
   }
   bool stagingFolderEmpty() const { return stagingFileCount() == 0; }

   // As a member, the peer is already there when SetUp asks for its port, and it outlives
   // TearDown, which still closes the link to it.
   ISCTestPeer peer{ReportingServer()};
   std::string dataFolder;
};
} // namespace

TEST_F(ReportingServerRequestTest, RequestsGoToTheReportingServerOnlyWithTheRight)
{
   AuditRecorder audit;
   uint32_t reporterId = NewUser(L"reporter");
   LoggedInClient &reporter = connectAs(reporterId, SYSTEM_ACCESS_REPORTING_SERVER);
   LoggedInClient &other = connectAs(NewUser(L"no-reports"));

   std::unique_ptr<OVCPMessage> reply = reporter.request(REPORT_LIST_CODE, 0);
   ASSERT_NE(reply, nullptr);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(reply->getFieldAsUInt32(VID_USER_ID), reporterId) << "the reporting server's own reply, under the client's id";
   // The client has its reply by now, and the peer answered only after it received the request, so
   // the record can be read without waiting.
   std::shared_ptr<OVCPMessage> forwarded = receivedOfCode(REPORT_LIST_CODE);
   ASSERT_NE(forwarded, nullptr);
   EXPECT_EQ(forwarded->getFieldAsUInt32(VID_USER_ID), reporterId);
   EXPECT_EQ(Text(*forwarded, VID_USER_NAME), std::wstring(reporter.session->getLoginName()));

   ASSERT_EQ(reporter.rcc(CMD_RS_EXECUTE_REPORT, 0, [](OVCPMessage &m) { m.setField(VID_JOB_ID, uuid::generate()); }), RCC_SUCCESS);
   std::shared_ptr<OVCPMessage> execution = receivedOfCode(CMD_RS_EXECUTE_REPORT);
   ASSERT_NE(execution, nullptr);
   std::wstring token = Text(*execution, VID_AUTH_TOKEN);
   // AUTH_TOKEN_TEXT_SIZE counts the terminating null character, hence one less for the length of
   // the text.
   ASSERT_EQ(token.length(), AUTH_TOKEN_TEXT_SIZE - 1) << "a report runs with a token of the user";
   // The owner starts at 0, so a validation that leaves it alone cannot match the reporter's id
   // below.
   uint32_t tokenOwner = 0;
   EXPECT_TRUE(ValidateAuthenticationToken(UserAuthenticationToken::parseW(token.c_str()), &tokenOwner, 0, nullptr, nullptr));
   EXPECT_EQ(tokenOwner, reporterId);

   // The total of all messages is compared, not just those with this code, so the refused request
   // may not cause traffic of any kind.
   size_t received = peer.received().size();
   EXPECT_EQ(other.rcc(REPORT_LIST_CODE, 0), RCC_ACCESS_DENIED);
   EXPECT_TRUE(audit.contains(L"Reporting server access denied")) << audit.dump();
   EXPECT_EQ(peer.received().size(), received) << "a refused request never leaves";

   DisconnectFromReportingServer();
   // The reporter still has the right, so this failure can come only from the closed link.
   EXPECT_EQ(reporter.rcc(REPORT_LIST_CODE, 0), RCC_COMM_FAILURE) << "the reporting server is down";
}

TEST_F(ReportingServerRequestTest, ReportDefinitionsAreUploadedUnderTheirFileNameAlone)
{
   AuditRecorder audit;
   LoggedInClient &reporter = connectAs(NewUser(L"reporter"), SYSTEM_ACCESS_REPORTING_SERVER);
   LoggedInClient &other = connectAs(NewUser(L"no-reports"));
   auto named = [](const wchar_t *name) { return [name](OVCPMessage &m) { m.setField(VID_FILE_NAME, name); }; };

   struct Case
   {
      const wchar_t *name;
      uint32_t rcc;
   };
   // The extension is accepted in any letter case. A name that is only an extension is refused,
   // and so is "reports/", which has nothing left after its directory. The two accepted names
   // start uploads that get no data, and these stay open until their session ends.
   const Case cases[] = {
       {L"Sales.ZIP", RCC_SUCCESS},         {L"a.zip", RCC_SUCCESS}, {L".zip", RCC_INVALID_ARGUMENT}, {L"sales.txt", RCC_INVALID_ARGUMENT},
       {L"reports/", RCC_INVALID_ARGUMENT},
   };
   for (const Case &c : cases)
      EXPECT_EQ(reporter.rcc(CMD_RS_UPLOAD_REPORT_DEFINITION, 0, named(c.name)), c.rcc) << c.name;

   EXPECT_EQ(other.rcc(CMD_RS_UPLOAD_REPORT_DEFINITION, 0, named(L"a.zip")), RCC_ACCESS_DENIED);
   EXPECT_TRUE(audit.contains(L"Access denied on upload report definition")) << audit.dump();

   // The path mixes both kinds of separator. The name has to be cut after the last one of either
   // kind: cutting at the slash alone would leave "defs\Inventory.jar".
   std::unique_ptr<OVCPMessage> started = reporter.request(CMD_RS_UPLOAD_REPORT_DEFINITION, 0, named(L"../defs\\Inventory.jar"));
   ASSERT_NE(started, nullptr);
   ASSERT_EQ(started->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   // The audit text may be written after the reply has gone out, so it is waited for.
   EXPECT_TRUE(WaitUntil([&audit] { return audit.contains(L"Started upload of report definition \"Inventory.jar\""); }))
       << audit.dump();
   // Chunks are matched to their upload by the id of the request that started it, which the reply
   // repeats. The last-chunk flag completes the upload and lets the file be streamed on.
   ASSERT_TRUE(reporter.client.send(*FileChunk(started->getId(), "definition bytes", true)));

   EXPECT_EQ(peer.waitForFile(10000), "definition bytes");
   std::shared_ptr<OVCPMessage> upload = receivedOfCode(CMD_RS_UPLOAD_REPORT_DEFINITION);
   ASSERT_NE(upload, nullptr);
   EXPECT_EQ(Text(*upload, VID_FILE_NAME), L"Inventory.jar") << "directories are stripped";
   clients.clear(); // the unfinished uploads of the table end with their session
   EXPECT_TRUE(WaitUntil([this] { return stagingFolderEmpty(); })) << "every staging file is removed";
}

TEST_F(ReportingServerRequestTest, UploadsOfTwoSessionsUnderOneRequestIdKeepTheirOwnBytes)
{
   LoggedInClient &first = connectAs(NewUser(L"uploader-1"), SYSTEM_ACCESS_REPORTING_SERVER);
   LoggedInClient &second = connectAs(NewUser(L"uploader-2"), SYSTEM_ACCESS_REPORTING_SERVER);
   // Each client numbers its requests itself: both take the same number.
   const uint32_t requestId = std::max(first.client.newRequestId(), second.client.newRequestId());
   // Each counter is moved on to at least the shared number, so no later request can take it
   // again. If the clients drew 5 and 3, the shared number is 5: the first draws 6 and stops, the
   // second draws 4 and then 5.
   for (LoggedInClient *client : {&first, &second})
      while (client->client.newRequestId() < requestId)
         ;
   auto start = [requestId](LoggedInClient &client, const wchar_t *name)
   {
      OVCPMessage msg(CMD_RS_UPLOAD_REPORT_DEFINITION, requestId);
      msg.setField(VID_FILE_NAME, name);
      // A message that could not be sent and a reply that never came both end as NO_REPLY, which
      // differs from the success the callers assert.
      std::unique_ptr<OVCPMessage> reply = client.client.send(msg) ? client.client.waitForReply(requestId) : nullptr;
      return (reply != nullptr) ? reply->getFieldAsUInt32(VID_RCC) : OVCPTestClient::NO_REPLY;
   };
   ASSERT_EQ(start(first, L"First.jar"), RCC_SUCCESS);
   // Both uploads are open under the same number before either gets data. If uploads were told
   // apart by the number alone, the second start would disturb the first.
   ASSERT_EQ(start(second, L"Second.jar"), RCC_SUCCESS);

   ASSERT_TRUE(first.client.send(*FileChunk(requestId, "first definition", true)));
   ASSERT_EQ(peer.waitForFile(10000), "first definition");
   // One file may remain, because the second upload is still waiting for its data.
   ASSERT_TRUE(WaitUntil([this] { return stagingFileCount() <= 1; })) << "the streamed definition's staging file is removed";
   ASSERT_TRUE(second.client.send(*FileChunk(requestId, "second definition", true)));
   // The peer appends the bytes of all files it gets, so the expected text holds both definitions.
   // It already holds the first one, which is why the full text is polled for and not just any
   // file.
   EXPECT_TRUE(WaitUntil([this] { return peer.waitForFile(0) == "first definitionsecond definition"; })) << peer.waitForFile(0);
   std::vector<std::wstring> names;
   for (const auto &msg : peer.received())
      if (msg->getCode() == CMD_RS_UPLOAD_REPORT_DEFINITION)
         names.push_back(Text(*msg, VID_FILE_NAME));
   EXPECT_EQ(names, (std::vector<std::wstring>{L"First.jar", L"Second.jar"}));
   EXPECT_TRUE(WaitUntil([this] { return stagingFolderEmpty(); }));
}

TEST_F(ReportingServerRequestTest, EveryNewConnectionCarriesTheConfiguration)
{
   // The configuration awaits no reply, so the peer may still be reading it.
   ASSERT_TRUE(WaitUntil([this] { return countOfCode(CMD_CONFIGURE_REPORTING_SERVER) == 1; })) << "sent on the first connection";
   std::shared_ptr<OVCPMessage> config = receivedOfCode(CMD_CONFIGURE_REPORTING_SERVER);
   EXPECT_TRUE(config->isFieldExist(VID_DB_DRIVER));
   EXPECT_TRUE(config->isFieldExist(VID_DB_PASSWORD)) << "the reporting server runs on this machine";
   EXPECT_EQ(config->getFieldAsUInt32(VID_RETENTION_TIME), 90u);
   EXPECT_FALSE(config->isFieldExist(VID_SMTP_PORT)) << "no mail channel is named";

   // The setting names the channel and the channel holds the server data. Both must exist before
   // the reconnect, as the configuration is put together for the new connection.
   ASSERT_TRUE(ConfigWriteStr(L"DefaultNotificationChannel.SMTP.Text", L"rs-mail", true));
   ASSERT_EQ(CreateNotificationChannel(L"rs-mail", L"", L"SMTP", MemCopyStringA("Server=mail.example\nTLSMode=tls\nPassword=s3cret\n")),
             static_cast<uint32_t>(RCC_SUCCESS));
   config = configurationAfterReconnect();
   // The cleanup comes before the assertion, because a failed ASSERT leaves the test at once and
   // the channel and its setting would remain for other tests.
   DeleteNotificationChannel(L"rs-mail");
   ConfigDelete(L"DefaultNotificationChannel.SMTP.Text");
   ASSERT_NE(config, nullptr) << "sent again once the link is back";
   EXPECT_EQ(Text(*config, VID_SMTP_SERVER), L"mail.example");
   EXPECT_EQ(config->getFieldAsUInt32(VID_SMTP_PORT), 465u) << "TLS in any letter case without a port";
   EXPECT_EQ(Text(*config, VID_SMTP_TLS_MODE), L"tls");
   EXPECT_EQ(Text(*config, VID_SMTP_PASSWORD), L"s3cret");
   // The channel gives no sender name, and the field is then left out of the message, not sent
   // empty.
   EXPECT_FALSE(config->isFieldExist(VID_SMTP_FROM_NAME));
}

TEST(ReportingServerSecrets, LeaveOnlyForThisMachineOrAnEncryptedLink)
{
   struct Case
   {
      const wchar_t *peer;
      bool encrypted;
      bool secrets;
   };
   const Case cases[] = {
       {L"127.0.0.1", false, true}, {L"::1", false, true}, {L"192.0.2.10", false, false}, {L"192.0.2.10", true, true},
   };
   for (const Case &c : cases)
      EXPECT_EQ(MaySendSecrets(InetAddress::parse(c.peer), c.encrypted), c.secrets) << c.peer << " encrypted " << c.encrypted;
}

TEST_F(ReportingServerRequestTest, AReportRunsOverAViewOfTheHistoryTheUserMayRead)
{
   // CreateUniqueId, used below for the item, takes its numbers from this table.
   ASSERT_TRUE(InitIdTable());
   // The test counts exact numbers of rows, so values left by other tests must go first.
   ClearTables({L"idata"});
   uint32_t readerId = NewUser(L"view-reader");
   // The node's item (stored, with two values), or 0 without one.
   auto addNode = [readerId](const wchar_t *name, const wchar_t *address, bool readable, bool withItem) -> uint32_t
   {
      auto node = Insert(std::make_shared<Node>(name, Address(address), 0));
      if (readable)
         node->setUserAccess(readerId, ACCESS_READ);
      if (!withItem)
         return 0;
      uint32_t itemId = CreateUniqueId(IDG_ITEM);
      auto item = new DCItem(itemId, L"load", DCI_ORIGIN_AGENT, DCI_DATA_TYPE_INT32, DCI_SCHEDULE_DEFAULT, nullptr, DCI_RETENTION_DEFAULT,
                             nullptr, node);
      EXPECT_TRUE(node->addDCObject(item, false, false));
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      EXPECT_TRUE(item->saveToDatabase(hdb));
      DBConnectionPoolReleaseConnection(hdb);
      // The two rows have timestamps 1000 and 1001, so each item has two distinct values and every
      // item the view shows adds 2 to its count.
      for (int i = 0; i < 2; i++)
         ExecuteSQL((L"INSERT INTO idata (item_id,idata_timestamp,idata_value,raw_value) VALUES (" + std::to_wstring(itemId) + L"," +
                     std::to_wstring(1000 + i) + L",'1','1')")
                        .c_str());
      return itemId;
   };
   // The three nodes are one readable with values, one with values but not readable, and one
   // readable without an item. The table then holds 4 rows, of which the view may show 2.
   uint32_t seen = addNode(L"rs-seen", L"10.41.0.1", true, true);
   uint32_t hidden = addNode(L"rs-hidden", L"10.41.0.2", false, true);
   addNode(L"rs-empty", L"10.41.0.3", true, false);
   // This view shares the prefix of the report views but not the rest of their naming, so the
   // cleanup at the end has to tell it apart.
   ExecuteSQL(L"CREATE VIEW idata_view_kept AS SELECT * FROM idata");

   LoggedInClient &reader = connectAs(readerId, SYSTEM_ACCESS_REPORTING_SERVER);
   uuid report = uuid::generate();
   ASSERT_EQ(reader.rcc(CMD_RS_EXECUTE_REPORT, 0, [&](OVCPMessage &m) { m.setField(VID_JOB_ID, report); }), RCC_SUCCESS);
   std::shared_ptr<OVCPMessage> question = receivedOfCode(CMD_RS_IS_DATA_VIEW_REQUIRED);
   ASSERT_NE(question, nullptr);
   EXPECT_EQ(question->getFieldAsGUID(VID_JOB_ID), report);
   std::wstring view = Text(*receivedOfCode(CMD_RS_EXECUTE_REPORT), VID_DATA_VIEW_NAME);
   ASSERT_FALSE(view.empty());
   // The total equals the count for the readable item alone, so no row of any other item is in the
   // view.
   EXPECT_EQ(QueryValue((L"SELECT count(*) FROM " + view).c_str()), L"2");
   EXPECT_EQ(QueryValue((L"SELECT count(*) FROM " + view + L" WHERE item_id=" + std::to_wstring(seen)).c_str()), L"2");
   EXPECT_EQ(QueryValue((L"SELECT count(*) FROM " + view + L" WHERE item_id=" + std::to_wstring(hidden)).c_str()), L"0")
       << "the shared table shows only objects the user may read";

   // Two views are made right after each other for the same user. A name built from user and time
   // alone could be the same for both. They also stay in the database and are counted below.
   wchar_t first[64], second[64];
   ASSERT_TRUE(PrepareDataView(readerId, first));
   ASSERT_TRUE(PrepareDataView(readerId, second));
   EXPECT_STRNE(first, second) << "runs within one millisecond get views of their own";

   LoggedInClient &blind = connectAs(NewUser(L"view-blind"), SYSTEM_ACCESS_REPORTING_SERVER);
   // The earlier run is still in the peer's record. Checking for exactly one more makes sure that
   // the message examined next belongs to this user.
   size_t runs = countOfCode(CMD_RS_EXECUTE_REPORT);
   ASSERT_EQ(blind.rcc(CMD_RS_EXECUTE_REPORT, 0, [&](OVCPMessage &m) { m.setField(VID_JOB_ID, report); }), RCC_SUCCESS);
   ASSERT_EQ(countOfCode(CMD_RS_EXECUTE_REPORT), runs + 1);
   EXPECT_FALSE(receivedOfCode(CMD_RS_EXECUTE_REPORT)->isFieldExist(VID_DATA_VIEW_NAME)) << "no target to show, no view";

   // The backends list their views in different catalogs. On PostgreSQL the search is limited to
   // the current schema, so views in other schemas are not counted.
   const wchar_t *countViews = (CurrentBackend() == Backend::PostgreSQL)
                                   ? L"SELECT count(*) FROM pg_views WHERE schemaname=current_schema() AND viewname LIKE 'idata_view_%'"
                                   : L"SELECT count(*) FROM sqlite_master WHERE type='view' AND name LIKE 'idata_view_%'";
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   DropExpiredReportDataViews(hdb, time(nullptr));
   // The four are the view of the reader's run, the two prepared directly and the one named
   // "kept". The run of the user without access added none.
   EXPECT_EQ(QueryValue(countViews), L"4") << "views younger than a day stay";
   // The time is a parameter, so the views can be made to look expired without waiting: 86401
   // seconds is one second more than a day.
   DropExpiredReportDataViews(hdb, time(nullptr) + 86401);
   DBConnectionPoolReleaseConnection(hdb);
   EXPECT_EQ(QueryValue(countViews), L"1") << "a view of another name is never dropped";
   // The cleanup leaves this view alone, so the test has to drop it itself.
   ExecuteSQL(L"DROP VIEW idata_view_kept");
   ClearTables({L"idata", L"items"});
}

TEST_F(ReportingServerRequestTest, ARunForAUserWithoutATokenNeverLeaves)
{
   // No user with this id was made, so no token can be issued, but the session does hold the
   // reporting right. The refusal is thus about the user and not about access.
   LoggedInClient &ghost = connectAs(0x3FFFFFF0, SYSTEM_ACCESS_REPORTING_SERVER);
   EXPECT_EQ(ghost.rcc(CMD_RS_EXECUTE_REPORT, 0, [](OVCPMessage &m) { m.setField(VID_JOB_ID, uuid::generate()); }), RCC_INVALID_USER_ID);
   EXPECT_EQ(countOfCode(CMD_RS_EXECUTE_REPORT), 0u);
   // Not even the question about the data view goes out, so the token has to be obtained before
   // the reporting server is asked anything.
   EXPECT_EQ(countOfCode(CMD_RS_IS_DATA_VIEW_REQUIRED), 0u);
}

TEST_F(ReportingServerRequestTest, FileChunksReachOnlyTheSessionThatAsked)
{
   LoggedInClient &asker = connectAs(NewUser(L"file-asker"), SYSTEM_ACCESS_REPORTING_SERVER);
   // A file request has two numbers: the one the client waits on, which is returned, and the one
   // the peer sees on the link, which is stored in linkId. The peer must push chunks under the
   // second, and they must reach the client under the first.
   auto fileRequest = [this](LoggedInClient &client, uint32_t *linkId)
   {
      auto msg = std::make_unique<OVCPMessage>(CMD_RS_FILE_REQUEST, 0);
      std::unique_ptr<OVCPMessage> reply = client.client.request(msg.get());
      *linkId = receivedOfCode(CMD_RS_FILE_REQUEST)->getId();
      return (reply != nullptr) ? reply->getId() : 0;
   };
   auto chunk = [](uint32_t id, bool last) { return *FileChunk(id, "part", last); };
   uint32_t linkId = 0;
   uint32_t clientId = fileRequest(asker, &linkId);
   ASSERT_NE(clientId, 0u);
   EXPECT_NE(linkId, clientId) << "the link numbers its requests itself";
   // Only the third chunk has the last flag. It has to be passed on like the others and then ends
   // the request, so the link number is no longer valid afterwards.
   for (int i = 0; i < 3; i++)
      ASSERT_TRUE(peer.push(chunk(linkId, i == 2)));
   for (int i = 0; i < 3; i++)
   {
      std::unique_ptr<OVCPMessage> received = asker.client.waitForReply(clientId);
      ASSERT_NE(received, nullptr) << "chunk " << i;
      EXPECT_EQ(received->getCode(), CMD_FILE_DATA);
      EXPECT_EQ(received->isEndOfFile(), i == 2);
   }

   uint32_t closedLinkId = 0;
   uint32_t closedClientId = fileRequest(asker, &closedLinkId);
   // The session stays connected and only its file requests are forgotten, so a chunk that still
   // got through would be seen by the checks below.
   RemoveFileRequestsForSession(asker.session->getId());
   ASSERT_TRUE(peer.push(chunk(linkId, false))) << "after the last chunk";
   ASSERT_TRUE(peer.push(chunk(closedLinkId, false))) << "after the session let go";
   // The notice is pushed last on the same connection, behind the two stale chunks. Once it
   // arrives, the chunks have been dealt with, so finding no reply then is meaningful and needs no
   // fixed delay. The value 42 identifies this notice.
   OVCPMessage notice(CMD_RS_NOTIFY, 0);
   notice.setField(VID_USER_ID, 42);
   ASSERT_TRUE(peer.push(notice));
   std::unique_ptr<OVCPMessage> relayed = asker.client.waitForUnsolicited(CMD_RS_NOTIFY, 10000);
   ASSERT_NE(relayed, nullptr) << "the reporting server's notice goes to every session";
   EXPECT_EQ(relayed->getFieldAsUInt32(VID_USER_ID), 42u);
   EXPECT_EQ(asker.client.takeReply(clientId), nullptr) << "dropped: its request is complete";
   EXPECT_EQ(asker.client.takeReply(closedClientId), nullptr) << "dropped: its session let go";
}

TEST_F(ReportingServerRequestTest, AccessSnapshotsAreMadeOnTheReportingServersRequest)
{
   // Here the peer is the one that asks. It chooses the id 7001, and the answer has to carry that
   // id back.
   OVCPMessage request(CMD_CREATE_OBJECT_ACCESS_SNAPSHOT, 7001);
   request.setField(VID_USER_ID, NewUser(L"snapshot"));
   request.setField(VID_OBJECT_CLASS, static_cast<int16_t>(-1));
   ASSERT_TRUE(peer.push(request));
   std::shared_ptr<OVCPMessage> answer;
   ASSERT_TRUE(WaitUntil(
       [&]
       {
          for (const auto &msg : peer.received())
             if ((msg->getCode() == CMD_REQUEST_COMPLETED) && (msg->getId() == 7001))
                answer = msg;
          return answer != nullptr;
       }));
   EXPECT_EQ(answer->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
}

TEST_F(ReportingServerRequestTest, AScheduledRunCarriesItsJobAndATokenOfItsUser)
{
   uint32_t ownerId = NewUser(L"scheduler");
   uuid report = uuid::generate();
   std::wstring job = L"<job><reportId>" + std::wstring(report.toString().cstr()) + L"</reportId></job>";
   auto task = std::make_shared<ScheduledTaskParameters>(L"Report.Execute", ownerId, 0, job.c_str(), nullptr, L"Monthly");
   // The run is started directly and not through the scheduler, so the peer's messages can be read
   // as soon as the call returns. No session of the owner exists; the identity comes from the task
   // alone.
   ExecuteScheduledReport(task);

   std::shared_ptr<OVCPMessage> run = receivedOfCode(CMD_RS_EXECUTE_REPORT);
   ASSERT_NE(run, nullptr);
   EXPECT_EQ(Text(*run, VID_REPORT_JOB_DEFINITION), job);
   EXPECT_EQ(run->getFieldAsUInt32(VID_USER_ID), ownerId);
   uint32_t tokenOwner = 0;
   EXPECT_TRUE(ValidateAuthenticationToken(UserAuthenticationToken::parseW(Text(*run, VID_AUTH_TOKEN).c_str()), &tokenOwner, 0, nullptr,
                                           nullptr));
   EXPECT_EQ(tokenOwner, ownerId);
   ASSERT_NE(receivedOfCode(CMD_RS_IS_DATA_VIEW_REQUIRED), nullptr);
   // A scheduled run has no request field with the report's GUID, so it must be taken from the
   // reportId element of the job text.
   EXPECT_EQ(receivedOfCode(CMD_RS_IS_DATA_VIEW_REQUIRED)->getFieldAsGUID(VID_JOB_ID), report) << "the report of the job definition";

   DisconnectFromReportingServer();
   ExecuteScheduledReport(task);
   // The count is still 1 from the first run: a run that finds the link closed is dropped, not
   // kept for the next connection.
   EXPECT_EQ(countOfCode(CMD_RS_EXECUTE_REPORT), 1u) << "nothing is queued while the link is down";
}
