// The user database and user variable requests on sessions without a socket, their users made by
// the user database (SQLite, then the PostgreSQL test server): rights for creating, changing,
// deleting and setting passwords; the access rule of variables and their copy and move; and a
// client too slow to read the user database while passwords change and are checked elsewhere.
#include "recording-session.h"
#include "user-requests-fixture.h"

#include <future>

namespace
{
TEST_F(UserRequestsTest, ManagingUsersTakesTheRight)
{
   auto managerSession = SessionOf(manager);
   auto plainSession = SessionOf(plain);
   auto create = [](const wchar_t *name, bool group) { return [=](OVCPMessage &m) { m.setField(VID_USER_NAME, name); m.setField(VID_IS_GROUP, static_cast<uint16_t>(group)); }; };

   EXPECT_EQ(Result(*plainSession, CMD_CREATE_USER, create(L"by-plain", false)), RCC_ACCESS_DENIED);
   EXPECT_EQ(ResolveUserName(L"by-plain"), 0xFFFFFFFFu);
   EXPECT_EQ(Result(*managerSession, CMD_CREATE_USER, create(L"bad\x01name", false)), RCC_INVALID_OBJECT_NAME);
   auto created = Request(*managerSession, CMD_CREATE_USER, create(L"by-manager", false));
   ASSERT_EQ(created->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   uint32_t id = created->getFieldAsUInt32(VID_USER_ID);
   EXPECT_EQ(ResolveUserName(L"by-manager"), id);
   EXPECT_EQ(managerSession->audit().back().text, L"User by-manager created");

   auto rename = [id](OVCPMessage &m) { m.setField(VID_USER_ID, id); m.setField(VID_NUM_MEMBERS, 1u); m.setField(VID_USER_NAME, L"renamed"); };
   EXPECT_EQ(Result(*plainSession, CMD_UPDATE_USER, rename), RCC_ACCESS_DENIED);
   EXPECT_EQ(Result(*managerSession, CMD_UPDATE_USER, rename), RCC_SUCCESS);
   EXPECT_EQ(managerSession->audit().back().text.rfind(L"User renamed modified", 0), 0u);
   EXPECT_TRUE(managerSession->audit().back().hasValues);

   auto remove = [](uint32_t target) { return [target](OVCPMessage &m) { m.setField(VID_USER_ID, target); }; };
   EXPECT_EQ(Result(*plainSession, CMD_DETACH_LDAP_USER, remove(id)), RCC_ACCESS_DENIED);
   EXPECT_EQ(Result(*managerSession, CMD_DETACH_LDAP_USER, remove(0x3FFFFFF0)), RCC_INVALID_USER_ID);
   EXPECT_EQ(Result(*managerSession, CMD_DETACH_LDAP_USER, remove(id)), RCC_SUCCESS);
   EXPECT_EQ(managerSession->audit().back().text, L"User renamed detached from LDAP account");

   EXPECT_EQ(Result(*plainSession, CMD_DELETE_USER, remove(id)), RCC_ACCESS_DENIED);
   EXPECT_EQ(plainSession->audit().back().text, L"Access denied on delete user renamed [" + std::to_wstring(id) + L"]");
   size_t records = managerSession->audit().size();
   EXPECT_EQ(Result(*managerSession, CMD_DELETE_USER, remove(GROUP_EVERYONE)), RCC_ACCESS_DENIED);
   EXPECT_EQ(Result(*managerSession, CMD_DELETE_USER, remove(0)), RCC_ACCESS_DENIED);
   EXPECT_EQ(managerSession->audit().size(), records) << "no record for the built-in objects";
   {
      RecordingSession loggedIn(id, L"renamed");
      ASSERT_TRUE(loggedIn.enroll());
      EXPECT_EQ(Result(*managerSession, CMD_DELETE_USER, remove(id)), RCC_USER_LOGGED_IN);
   }
   EXPECT_EQ(Result(*managerSession, CMD_DELETE_USER, remove(id)), RCC_SUCCESS);
   EXPECT_EQ(managerSession->audit().back().text, L"User renamed [" + std::to_wstring(id) + L"] deleted");
   EXPECT_TRUE(GetUserDatabaseMessages({id}).empty()) << "gone for clients until the save removes it";
}

TEST_F(UserRequestsTest, PasswordsOfSelfAndOthers)
{
   auto managerSession = SessionOf(manager);
   auto plainSession = SessionOf(plain);
   auto setPassword = [](uint32_t target, const char *password, const char *old)
   {
      return [=](OVCPMessage &m)
      {
         m.setField(VID_USER_ID, target);
         m.setFieldFromUtf8String(VID_PASSWORD, password);
         if (old != nullptr)
            m.setFieldFromUtf8String(VID_OLD_PASSWORD, old);
      };
   };
   EXPECT_EQ(Result(*plainSession, CMD_SET_PASSWORD, setPassword(manager, "taken-over", nullptr)), RCC_ACCESS_DENIED);
   EXPECT_TRUE(plainSession->audit().empty());
   EXPECT_EQ(Result(*plainSession, CMD_SET_PASSWORD, setPassword(plain, "plain-new", "wrong")), RCC_ACCESS_DENIED);
   EXPECT_EQ(Result(*plainSession, CMD_SET_PASSWORD, setPassword(plain, "plain-new", "plain-old")), RCC_SUCCESS);
   EXPECT_TRUE(PasswordIs(plain, "plain-new"));
   ASSERT_FALSE(plainSession->audit().empty());
   EXPECT_EQ(plainSession->audit().back().text.find(L"plain-new"), std::wstring::npos);
   EXPECT_EQ(Result(*managerSession, CMD_SET_PASSWORD, setPassword(plain, "reset", nullptr)), RCC_SUCCESS) << "no old password asked";
   EXPECT_TRUE(PasswordIs(plain, "reset"));
   EXPECT_EQ(Result(*managerSession, CMD_SET_PASSWORD, setPassword(manager, "own", "none-set")), RCC_ACCESS_DENIED)
       << "the own password takes the old one even for a manager";

   auto check = [](const char *password) { return [=](OVCPMessage &m) { m.setFieldFromUtf8String(VID_PASSWORD, password); }; };
   auto checked = Request(*plainSession, CMD_VALIDATE_PASSWORD, check("reset"));
   EXPECT_EQ(checked->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(checked->getFieldAsUInt16(VID_PASSWORD_IS_VALID), 1);
   EXPECT_EQ(Request(*plainSession, CMD_VALIDATE_PASSWORD, check("plain-new"))->getFieldAsUInt16(VID_PASSWORD_IS_VALID), 0);
}

TEST_F(UserRequestsTest, SelectedUsersAndTheWholeDatabase)
{
   auto plainSession = SessionOf(plain);
   plainSession->dispatch(CMD_GET_USER_DB, 9);
   std::vector<std::shared_ptr<OVCPMessage>> sent = plainSession->sent();
   ASSERT_GE(sent.size(), 3u);
   EXPECT_EQ(sent.front()->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   EXPECT_EQ(sent.back()->getCode(), CMD_USER_DB_EOF);
   size_t users = 0, groups = 0;
   for (const auto &msg : sent)
   {
      EXPECT_EQ(msg->getId(), 9u);
      users += (msg->getCode() == CMD_USER_DATA);
      groups += (msg->getCode() == CMD_GROUP_DATA);
   }
   EXPECT_GE(users, 5u);
   EXPECT_GE(groups, 2u);

   auto select = [&](std::vector<uint32_t> ids)
   {
      plainSession->clearSent();
      auto msg = new OVCPMessage(CMD_GET_SELECTED_USERS, 4);
      msg->setFieldFromInt32Array(VID_OBJECT_LIST, ids.size(), ids.data());
      plainSession->dispatch(msg);
      return plainSession->sent();
   };
   sent = select({999999, GROUP_FLAG | 999999});
   ASSERT_EQ(sent.size(), 2u) << "only unknown ids";
   EXPECT_EQ(sent.back()->getCode(), CMD_REQUEST_COMPLETED);
   sent = select({manager, GROUP_EVERYONE});
   ASSERT_EQ(sent.size(), 4u);
   EXPECT_EQ(sent[1]->getFieldAsUInt32(VID_USER_ID), manager);
   EXPECT_EQ(sent[2]->getCode(), CMD_GROUP_DATA);
}

// A session whose client stops reading in the middle of the user database.
class StalledSession : public RecordingClientSession
{
 public:
   using RecordingClientSession::RecordingClientSession;
   bool sendMessage(const OVCPMessage &msg) override
   {
      if (msg.getCode() == CMD_USER_DATA && !m_stalled.exchange(true))
      {
         m_reached.set_value();
         m_resume.get_future().wait();
      }
      return RecordingClientSession::sendMessage(msg);
   }
   std::promise<void> &resume() { return m_resume; }
   std::future<void> reached() { return m_reached.get_future(); }

 private:
   std::atomic<bool> m_stalled{false};
   std::promise<void> m_reached;
   std::promise<void> m_resume;
};

TEST_F(UserRequestsTest, ASlowReaderHoldsUpNoPasswordChange)
{
   StalledSession reader(plain);
   reader.enterState(true, true);
   std::future<void> reached = reader.reached();
   std::thread reading([&] { reader.dispatch(CMD_GET_USER_DB, 3); });
   ASSERT_EQ(reached.wait_for(std::chrono::seconds(30)), std::future_status::ready);

   auto changes = std::async(std::launch::async,
                             [this]
                             {
                                uint32_t fresh = 0;
                                return SetUserPassword(plain, "during-send", "plain-old", true) == RCC_SUCCESS &&
                                       PasswordIs(plain, "during-send") && CreateNewUser(L"made-during-send", false, &fresh) == RCC_SUCCESS;
                             });
   bool finished = changes.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
   reader.resume().set_value();
   reading.join();
   ASSERT_TRUE(finished) << "a writer waited for the slow reader";
   EXPECT_TRUE(changes.get());
   EXPECT_EQ(reader.sent().back()->getCode(), CMD_USER_DB_EOF);
}

TEST_F(UserRequestsTest, VariablesOfOthersTakeTheRight)
{
   auto managerSession = SessionOf(manager);
   auto plainSession = SessionOf(plain);
   ASSERT_EQ(SetUserVariable(manager, L"secret.layout", L"x"), RCC_SUCCESS);
   auto variable = [](std::optional<uint32_t> user, const wchar_t *name, const wchar_t *value)
   {
      return [=](OVCPMessage &m)
      {
         if (user.has_value())
            m.setField(VID_USER_ID, *user);
         m.setField(VID_NAME, name);
         if (value != nullptr)
            m.setField(VID_VALUE, value);
      };
   };
   EXPECT_EQ(Result(*plainSession, CMD_GET_USER_VARIABLE, variable(manager, L"secret.layout", nullptr)), RCC_ACCESS_DENIED);
   EXPECT_EQ(Result(*plainSession, CMD_SET_USER_VARIABLE, variable(manager, L"secret.layout", L"y")), RCC_ACCESS_DENIED);
   EXPECT_EQ(Result(*plainSession, CMD_DELETE_USER_VARIABLE, variable(manager, L"secret.layout", nullptr)), RCC_ACCESS_DENIED);
   EXPECT_EQ(Result(*plainSession, CMD_SET_USER_VARIABLE, variable(std::nullopt, L"ui.one", L"1")), RCC_SUCCESS);
   EXPECT_EQ(Result(*plainSession, CMD_SET_USER_VARIABLE, variable(plain, L"ui.two", L"2")), RCC_SUCCESS) << "the own id";
   auto read = Request(*managerSession, CMD_GET_USER_VARIABLE, variable(plain, L"ui.two", nullptr));
   EXPECT_EQ(read->getFieldAsUInt32(VID_RCC), RCC_SUCCESS);
   wchar_t text[64];
   EXPECT_STREQ(read->getFieldAsString(VID_VALUE, text, 64), L"2");

   auto list = Request(*plainSession, CMD_ENUM_USER_VARIABLES, [](OVCPMessage &m) { m.setField(VID_SEARCH_QUERY, L"ui.*"); });
   EXPECT_EQ(list->getFieldAsUInt32(VID_NUM_VARIABLES), 2u);
   EXPECT_STREQ(list->getFieldAsString(VID_LIST_BASE, text, 64), L"ui.one");
   EXPECT_STREQ(list->getFieldAsString(VID_LIST_BASE + 3, text, 64), L"2");

   auto copy = [](uint32_t from, uint32_t to, const wchar_t *pattern, bool move)
   {
      return [=](OVCPMessage &m)
      {
         m.setField(VID_USER_ID, from);
         m.setField(VID_DST_USER_ID, to);
         m.setField(VID_NAME, pattern);
         m.setField(VID_MOVE_FLAG, static_cast<uint16_t>(move));
      };
   };
   EXPECT_EQ(Result(*plainSession, CMD_COPY_USER_VARIABLE, copy(plain, plain, L"ui.*", false)), RCC_ACCESS_DENIED);
   EXPECT_EQ(plainSession->audit().back().text, L"Access denied on copy user variable");
   EXPECT_EQ(Result(*managerSession, CMD_COPY_USER_VARIABLE, copy(plain, manager, L"ui.*", true)), RCC_SUCCESS);
   std::vector<RecordedAuditRecord> records = managerSession->audit();
   ASSERT_EQ(records.size(), 2u);
   EXPECT_EQ(records[0].text, L"User variable ui.one moved from [" + std::to_wstring(plain) + L"] to [" + std::to_wstring(manager) + L"]");
   std::wstring value;
   EXPECT_EQ(GetUserVariable(plain, L"ui.one", &value), RCC_VARIABLE_NOT_FOUND);
   EXPECT_EQ(GetUserVariable(manager, L"ui.two", &value), RCC_SUCCESS);
   EXPECT_EQ(Result(*managerSession, CMD_COPY_USER_VARIABLE, copy(plain, manager, L"none.*", false)), RCC_SUCCESS);
   EXPECT_EQ(managerSession->audit().size(), 2u) << "nothing matched, nothing recorded";
}
} // namespace
