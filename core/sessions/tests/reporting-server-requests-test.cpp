// Requests of the reporting range forwarded to a reporting server of the
// test's own (an inter-server peer that answers and records them) with the
// user's identity, refused without the right and answered RCC_COMM_FAILURE
// while the reporting server is down; report definitions uploaded through
// a staging file and streamed on to it.
#include "audit-recorder.h"
#include "file-chunks.h"
#include "isc-test-peer.h"
#include "object-session-fixture.h"

#include <ovcore-config-tools-reporting.h>
#include <ovcore-security-system-rights.h>
#include <ovcore-security-tokens.h>

#include <ovdirs.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
constexpr uint16_t REPORT_LIST_CODE = 0x1105;

ISCTestPeerBehaviour ReportingServer()
{
   ISCTestPeerBehaviour behaviour;
   behaviour.services = {0};
   behaviour.answerReportingRequests = true;
   return behaviour;
}

std::wstring Text(const OVCPMessage &msg, uint32_t fieldId)
{
   wchar_t text[256];
   return msg.getFieldAsString(fieldId, text, 256);
}

class ReportingServerRequestTest : public ObjectSessionTest
{
 protected:
   void SetUp() override
   {
      ObjectSessionTest::SetUp();
      dataFolder = testing::TempDir() + "reporting-" + std::to_string(getpid());
      std::filesystem::remove_all(dataFolder);
      std::filesystem::create_directories(dataFolder);
      std::wstring folder(dataFolder.begin(), dataFolder.end());
      SetOrvaneDataDirectory(folder.c_str());
      ASSERT_NE(peer.port(), 0);
      ASSERT_TRUE(ConnectToReportingServer(InetAddress::LOOPBACK, peer.port()));
   }
   void TearDown() override
   {
      DisconnectFromReportingServer();
      ObjectSessionTest::TearDown();
      std::filesystem::remove_all(dataFolder);
   }
   std::shared_ptr<OVCPMessage> receivedOfCode(uint16_t code)
   {
      std::shared_ptr<OVCPMessage> found;
      for (const auto &msg : peer.received())
         if (msg->getCode() == code)
            found = msg;
      return found;
   }
   bool stagingFolderEmpty() const
   {
      std::filesystem::path files = std::filesystem::path(dataFolder) / "files";
      return !std::filesystem::exists(files) || std::filesystem::is_empty(files);
   }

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
   std::shared_ptr<OVCPMessage> forwarded = receivedOfCode(REPORT_LIST_CODE);
   ASSERT_NE(forwarded, nullptr);
   EXPECT_EQ(forwarded->getFieldAsUInt32(VID_USER_ID), reporterId);
   EXPECT_EQ(Text(*forwarded, VID_USER_NAME), std::wstring(reporter.session->getLoginName()));

   ASSERT_EQ(reporter.rcc(CMD_RS_EXECUTE_REPORT, 0, [](OVCPMessage &m) { m.setField(VID_JOB_ID, uuid::generate()); }), RCC_SUCCESS);
   std::shared_ptr<OVCPMessage> execution = receivedOfCode(CMD_RS_EXECUTE_REPORT);
   ASSERT_NE(execution, nullptr);
   std::wstring token = Text(*execution, VID_AUTH_TOKEN);
   ASSERT_EQ(token.length(), AUTH_TOKEN_TEXT_SIZE - 1) << "a report runs with a token of the user";
   uint32_t tokenOwner = 0;
   EXPECT_TRUE(ValidateAuthenticationToken(UserAuthenticationToken::parseW(token.c_str()), &tokenOwner, 0, nullptr, nullptr));
   EXPECT_EQ(tokenOwner, reporterId);

   size_t received = peer.received().size();
   EXPECT_EQ(other.rcc(REPORT_LIST_CODE, 0), RCC_ACCESS_DENIED);
   EXPECT_TRUE(audit.contains(L"Reporting server access denied")) << audit.dump();
   EXPECT_EQ(peer.received().size(), received) << "a refused request never leaves";

   DisconnectFromReportingServer();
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
   const Case cases[] = {
       {L"Sales.ZIP", RCC_SUCCESS},         {L"a.zip", RCC_SUCCESS}, {L".zip", RCC_INVALID_ARGUMENT}, {L"sales.txt", RCC_INVALID_ARGUMENT},
       {L"reports/", RCC_INVALID_ARGUMENT},
   };
   for (const Case &c : cases)
      EXPECT_EQ(reporter.rcc(CMD_RS_UPLOAD_REPORT_DEFINITION, 0, named(c.name)), c.rcc) << c.name;

   EXPECT_EQ(other.rcc(CMD_RS_UPLOAD_REPORT_DEFINITION, 0, named(L"a.zip")), RCC_ACCESS_DENIED);
   EXPECT_TRUE(audit.contains(L"Access denied on upload report definition")) << audit.dump();

   std::unique_ptr<OVCPMessage> started = reporter.request(CMD_RS_UPLOAD_REPORT_DEFINITION, 0, named(L"../defs\\Inventory.jar"));
   ASSERT_NE(started, nullptr);
   ASSERT_EQ(started->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_TRUE(WaitUntil([&audit] { return audit.contains(L"Started upload of report definition \"Inventory.jar\""); }))
       << audit.dump();
   ASSERT_TRUE(reporter.client.send(*FileChunk(started->getId(), "definition bytes", true)));

   EXPECT_EQ(peer.waitForFile(10000), "definition bytes");
   std::shared_ptr<OVCPMessage> upload = receivedOfCode(CMD_RS_UPLOAD_REPORT_DEFINITION);
   ASSERT_NE(upload, nullptr);
   EXPECT_EQ(Text(*upload, VID_FILE_NAME), L"Inventory.jar") << "directories are stripped";
   clients.clear(); // the unfinished uploads of the table end with their session
   EXPECT_TRUE(WaitUntil([this] { return stagingFolderEmpty(); })) << "every staging file is removed";
}
