// The server console's SHOW SESSIONS, NOTIFY and KILL against clients
// connected to the client port.
#include "client-port-fixture.h"

#include <ovcore-server-console.h>

#include <ovsrvbufferconsole.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
// Runs the command against a console that collects its output in memory, and returns that text; a
// command that prints nothing gives an empty string.
std::wstring Console(const std::wstring &command)
{
   StringBufferConsole console;
   ProcessConsoleCommand(command.c_str(), &console);
   return std::wstring(console.getOutput().cstr());
}

// The columns of the session's line in SHOW SESSIONS, trimmed; empty when
// the session is not listed.
std::vector<std::wstring> ListedColumns(session_id_t id)
{
   std::wistringstream lines(Console(L"show sessions"));
   std::wstring line;
   while (std::getline(lines, line))
   {
      std::vector<std::wstring> columns;
      std::wistringstream cells(line);
      std::wstring cell;
      while (std::getline(cells, cell, L'|'))
      {
         size_t first = cell.find_first_not_of(L' '), last = cell.find_last_not_of(L' ');
         columns.push_back((first == std::wstring::npos) ? L"" : cell.substr(first, last - first + 1));
      }
      // The whole first cell is compared, so session 1 is not mistaken for session 10.
      if (!columns.empty() && (columns[0] == std::to_wstring(id)))
         return columns;
   }
   return {};
}

// Zero-based positions in a split line, where column 0 holds the session's identifier.
constexpr size_t ADDRESS_COLUMN = 1;
constexpr size_t CIPHER_COLUMN = 4;
} // namespace

TEST_F(ClientPortTest, ShowSessionsListsConnectedClientsWithAddressAndCipher)
{
   PortClient &plain = connect();
   PortClient &encrypted = connectEncrypted();
   std::vector<std::wstring> plainLine = ListedColumns(plain.id), encryptedLine = ListedColumns(encrypted.id);
   // An unlisted session gives an empty vector; stopping here keeps the indexing below within
   // bounds. More than four columns also covers the address.
   ASSERT_GT(plainLine.size(), CIPHER_COLUMN);
   ASSERT_GT(encryptedLine.size(), CIPHER_COLUMN);
   EXPECT_EQ(plainLine[ADDRESS_COLUMN], L"127.0.0.1");
   EXPECT_EQ(plainLine[CIPHER_COLUMN], L"NONE");
   EXPECT_EQ(encryptedLine[ADDRESS_COLUMN], L"127.0.0.1");
   EXPECT_EQ(encryptedLine[CIPHER_COLUMN], L"AES-256") << "the cipher the key exchange chose";
}

TEST_F(ClientPortTest, ConsoleNotifyAndKillReachTheClient)
{
   PortClient &target = connectEncrypted();
   PortClient &bystander = connect();
   const std::wstring id = std::to_wstring(target.id);

   EXPECT_EQ(Console(L"notify " + id + L" 42 7"), L"");
   std::unique_ptr<OVCPMessage> notice = target.client.waitForUnsolicited(CMD_NOTIFY, OVCPTestClient::REPLY_WAIT_MS);
   ASSERT_NE(notice, nullptr);
   EXPECT_EQ(notice->getFieldAsUInt32(VID_NOTIFICATION_CODE), 42u);
   EXPECT_EQ(notice->getFieldAsUInt32(VID_NOTIFICATION_DATA), 7u);

   EXPECT_EQ(Console(L"kill " + id), L"Session killed\n");
   std::unique_ptr<OVCPMessage> killed = target.client.waitForUnsolicited(CMD_NOTIFY, OVCPTestClient::REPLY_WAIT_MS);
   ASSERT_NE(killed, nullptr) << "the client is told before the connection closes";
   EXPECT_EQ(killed->getFieldAsUInt32(VID_NOTIFICATION_CODE), static_cast<uint32_t>(NOTIFY_SESSION_KILLED));
   EXPECT_TRUE(target.client.waitForClose());
   // Polled, because the client can see its connection close before the session is unregistered.
   // The second kill relies on this wait to find the identifier gone.
   EXPECT_TRUE(WaitUntil([&] { return ListedColumns(target.id).empty(); })) << "the killed session leaves the list";
   EXPECT_EQ(Console(L"kill " + id), L"Invalid session ID\n");

   // This round trip comes first for a reason: a notification sent to the bystander earlier would
   // arrive ahead of the reply, so the check below would find it.
   EXPECT_EQ(bystander.client.requestRcc(CMD_KEEPALIVE), RCC_SUCCESS) << "the other session stays";
   EXPECT_TRUE(bystander.client.takeUnsolicited(CMD_NOTIFY) == nullptr);
}
