// Configuration repositories over a real client connection: the two rights
// (bit 36 changes, bit 37 only lists) and their refusal records, ids that
// follow the highest stored one, the token stored only in its encrypted
// form and listed in clear, concurrent adds that each get an id of their
// own, and ids that name no repository.
#include "audit-recorder.h"
#include "object-session-fixture.h"

#include <ovcore-security-system-rights.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
std::function<void(OVCPMessage &)> Repository(const wchar_t *url, const wchar_t *token, uint32_t id = 0)
{
   return [=](OVCPMessage &msg)
   {
      msg.setField(VID_REPOSITORY_ID, id);
      msg.setField(VID_URL, url);
      msg.setField(VID_AUTH_TOKEN, token);
      msg.setField(VID_DESCRIPTION, L"configs");
   };
}

class RepositoryRequestTest : public ObjectSessionTest
{
 protected:
   void SetUp() override
   {
      ObjectSessionTest::SetUp();
      ClearTables({L"config_repositories"});
   }

   static uint32_t added(LoggedInClient &c, const wchar_t *url, const wchar_t *token)
   {
      std::unique_ptr<OVCPMessage> reply = c.request(CMD_ADD_REPOSITORY, 0, Repository(url, token));
      return ((reply != nullptr) && (reply->getFieldAsUInt32(VID_RCC) == RCC_SUCCESS)) ? reply->getFieldAsUInt32(VID_REPOSITORY_ID) : 0;
   }
};
} // namespace

TEST_F(RepositoryRequestTest, ListingNeedsEitherRightAndChangesTheManagingOne)
{
   LoggedInClient &reader = connectAs(NewUser(L"repo-reader"), SYSTEM_ACCESS_READ_REPOSITORIES);
   LoggedInClient &manager = connectAs(NewUser(L"repo-manager"), SYSTEM_ACCESS_MANAGE_REPOSITORIES);
   LoggedInClient &stranger = connectAs(NewUser(L"repo-stranger"));

   AuditRecorder audit;
   EXPECT_EQ(stranger.rcc(CMD_GET_REPOSITORIES, 0), RCC_ACCESS_DENIED);
   EXPECT_TRUE(audit.contains(L"Access denied accessing list of configured repositories")) << audit.dump();
   EXPECT_EQ(reader.rcc(CMD_ADD_REPOSITORY, 0, Repository(L"https://git.example.org/a", L"t")), RCC_ACCESS_DENIED);
   EXPECT_TRUE(audit.contains(L"Access denied on adding repository")) << audit.dump();
   EXPECT_EQ(reader.rcc(CMD_MODIFY_REPOSITORY, 0, Repository(L"u", L"t", 1)), RCC_ACCESS_DENIED);
   EXPECT_TRUE(audit.contains(L"Access denied on changing repository [1]"));
   EXPECT_EQ(reader.rcc(CMD_DELETE_REPOSITORY, 0, Repository(L"u", L"t", 1)), RCC_ACCESS_DENIED);
   EXPECT_TRUE(audit.contains(L"Access denied on deleting repository [1]"));

   EXPECT_EQ(added(manager, L"https://git.example.org/a", L"secret-a"), 1u) << "the first id on an empty table";
   EXPECT_EQ(added(manager, L"https://git.example.org/b", L"secret-b"), 2u);
   EXPECT_TRUE(audit.contains(L"New repository added (id=2 url=https://git.example.org/b)")) << audit.dump();
   EXPECT_EQ(manager.rcc(CMD_DELETE_REPOSITORY, 0, Repository(L"", L"", 2)), RCC_SUCCESS);
   EXPECT_TRUE(audit.contains(L"Repository [2] deleted"));
   EXPECT_EQ(added(manager, L"https://git.example.org/c", L"secret-c"), 2u) << "the highest id is taken again";

   std::unique_ptr<OVCPMessage> list = reader.request(CMD_GET_REPOSITORIES, 0);
   ASSERT_EQ(list->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   ASSERT_EQ(list->getFieldAsUInt32(VID_NUM_ELEMENTS), 2u);
   wchar_t text[256];
   EXPECT_EQ(list->getFieldAsUInt32(VID_LIST_BASE + 10), 2u);
   EXPECT_STREQ(list->getFieldAsString(VID_LIST_BASE + 11, text, 256), L"https://git.example.org/c");
   EXPECT_STREQ(list->getFieldAsString(VID_LIST_BASE + 12, text, 256), L"secret-c") << "listed in clear";
   EXPECT_STREQ(list->getFieldAsString(VID_LIST_BASE + 13, text, 256), L"configs");
   EXPECT_TRUE(audit.contains(L"Read list of configured repositories"));

   std::wstring stored = QueryValue(L"SELECT auth_token FROM config_repositories WHERE id=2");
   EXPECT_EQ(stored.rfind(L"ovenc1:", 0), 0u) << stored;
   EXPECT_EQ(stored.find(L"secret-c"), std::wstring::npos) << "never stored in clear";

   EXPECT_EQ(manager.rcc(CMD_MODIFY_REPOSITORY, 0, Repository(L"https://git.example.org/d", L"secret-d", 2)), RCC_SUCCESS);
   EXPECT_TRUE(audit.contains(L"Repository updated (id=2 url=https://git.example.org/d)"));
   list = reader.request(CMD_GET_REPOSITORIES, 0);
   EXPECT_STREQ(list->getFieldAsString(VID_LIST_BASE + 12, text, 256), L"secret-d");
}

TEST_F(RepositoryRequestTest, AnIdThatNamesNoRepositoryIsRefusedWithoutARecord)
{
   LoggedInClient &manager = connectAs(NewUser(L"repo-admin"), SYSTEM_ACCESS_MANAGE_REPOSITORIES);
   AuditRecorder audit;
   EXPECT_EQ(manager.rcc(CMD_MODIFY_REPOSITORY, 0, Repository(L"u", L"t", 77)), RCC_INVALID_OBJECT_ID);
   EXPECT_EQ(manager.rcc(CMD_DELETE_REPOSITORY, 0, Repository(L"u", L"t", 77)), RCC_INVALID_OBJECT_ID);
   EXPECT_TRUE(audit.records().empty()) << audit.dump();
}

TEST_F(RepositoryRequestTest, ConcurrentAddsEachTakeAnIdOfTheirOwn)
{
   std::vector<LoggedInClient *> clients;
   for (int i = 0; i < 4; i++)
      clients.push_back(&connectAs(0));
   std::vector<uint32_t> ids(clients.size() * 5);
   std::vector<std::thread> threads;
   for (size_t c = 0; c < clients.size(); c++)
      threads.emplace_back(
          [&, c]
          {
             for (size_t k = 0; k < 5; k++)
                ids[c * 5 + k] = added(*clients[c], L"https://git.example.org/x", L"token");
          });
   for (std::thread &t : threads)
      t.join();
   std::set<uint32_t> distinct(ids.begin(), ids.end());
   EXPECT_EQ(distinct.size(), ids.size());
   EXPECT_EQ(distinct.count(0), 0u) << "no add failed";
   EXPECT_EQ(QueryValue(L"SELECT count(*) FROM config_repositories"), L"20");
}
