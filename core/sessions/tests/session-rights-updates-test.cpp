// A logged-in session follows its user's system rights as they change, over
// the client protocol and through the change the web API makes: its own
// rights, a group's rights, a membership, members, a disabled and enabled
// group and a deleted one. Each change it tells its client, and a right
// taken away is refused at the next request.
#include "user-requests-fixture.h"

#include <ovcore-security-system-rights.h>

namespace
{
constexpr uint64_t MANAGE = SYSTEM_ACCESS_MANAGE_USERS;

std::function<void(OVCPMessage &)> Rights(uint32_t id, uint64_t rights)
{
   return Change(id, 0x0010, [rights](OVCPMessage &m) { m.setField(VID_USER_SYS_RIGHTS, rights); });
}

std::function<void(OVCPMessage &)> Flags(uint32_t id, uint16_t flags)
{
   return Change(id, 0x0008, [flags](OVCPMessage &m) { m.setField(VID_USER_FLAGS, flags); });
}

// The way the web API changes an account.
uint32_t JsonChange(uint32_t id, const char *document)
{
   json_t *change = json_loads(document, 0, nullptr);
   json_t *before = nullptr;
   json_t *after = nullptr;
   uint32_t rcc = ModifyUserDatabaseObjectFromJson(id, change, &before, &after);
   json_decref(change);
   json_decref(before);
   json_decref(after);
   return rcc;
}
} // namespace

class SessionRightsUpdatesTest : public UserRequestsTest
{
 protected:
   void SetUp() override
   {
      UserRequestsTest::SetUp();
      m_managerSession = SessionOf(manager);
      m_plainSession = SessionOf(plain);
      ASSERT_TRUE(RegisterClientSession(m_plainSession.get()));
   }
   void TearDown() override
   {
      UnregisterClientSession(m_plainSession.get());
      UserRequestsTest::TearDown();
   }

   // The rights of the last CMD_UPDATE_SYSTEM_ACCESS_RIGHTS the plain
   // session's client was sent, if any.
   std::optional<uint64_t> toldRights() const
   {
      std::optional<uint64_t> rights;
      for (const std::shared_ptr<OVCPMessage> &msg : m_plainSession->sent())
         if (msg->getCode() == CMD_UPDATE_SYSTEM_ACCESS_RIGHTS)
            rights = msg->getFieldAsUInt64(VID_USER_SYS_RIGHTS);
      return rights;
   }

   std::unique_ptr<RecordingClientSession> m_managerSession;
   std::unique_ptr<RecordingClientSession> m_plainSession;
};

TEST_F(SessionRightsUpdatesTest, AnOpenSessionTakesEveryChangeOfItsUsersRights)
{
   uint32_t group = 0;
   ASSERT_EQ(CreateNewUser((L"rights-group-" + std::to_wstring(s_serial)).c_str(), true, &group), RCC_SUCCESS);
   const uint32_t groups[] = {group};
   struct RightsChange
   {
      const char *what;
      std::function<uint32_t()> change;
      uint64_t rights;
   };
   auto ovcp = [this](const std::function<void(OVCPMessage &)> &fill)
   { return [this, fill] { return Result(*m_managerSession, CMD_UPDATE_USER, fill); }; };
   const RightsChange changes[] = {
       {"own rights given", ovcp(Rights(plain, MANAGE)), MANAGE},
       {"own rights taken", ovcp(Rights(plain, 0)), 0},
       {"own rights given through the web API", [this] { return JsonChange(plain, "{\"systemRights\":1}"); }, MANAGE},
       {"own rights taken through the web API", [this] { return JsonChange(plain, "{\"systemRights\":0}"); }, 0},
       {"group given rights", ovcp(Rights(group, MANAGE)), 0},
       {"user put in the group", ovcp(Change(plain, 0x1000,
                                             [&groups](OVCPMessage &m)
                                             {
                                                m.setField(VID_NUM_GROUPS, 1u);
                                                m.setFieldFromInt32Array(VID_GROUPS, 1, groups);
                                             })),
        MANAGE},
       {"group disabled", ovcp(Flags(group, UF_DISABLED)), 0},
       {"group enabled", ovcp(Flags(group, 0)), MANAGE},
       {"group's rights taken through the web API", [group] { return JsonChange(group, "{\"systemRights\":0}"); }, 0},
       {"group's rights given through the web API", [group] { return JsonChange(group, "{\"systemRights\":1}"); }, MANAGE},
       {"group's members replaced", ovcp(Change(group, 0x0020, [](OVCPMessage &m) { m.setField(VID_NUM_GROUP_MEMBERS, 0u); })), 0},
       {"user put in the group through the web API",
        [this, group] { return JsonChange(group, ("{\"members\":[" + std::to_string(plain) + "]}").c_str()); }, MANAGE},
       {"group deleted", [this, group] { return Result(*m_managerSession, CMD_DELETE_USER, [group](OVCPMessage &m) { m.setField(VID_USER_ID, group); }); }, 0},
   };
   auto tryCreation = [this](int row)
   {
      return Result(*m_plainSession, CMD_CREATE_USER,
                    [row, this](OVCPMessage &m) { m.setField(VID_USER_NAME, (L"by-plain-" + std::to_wstring(s_serial) + L"-" + std::to_wstring(row)).c_str()); });
   };
   int row = 0;
   // What Everyone holds comes on top of each row's rights.
   const uint64_t everyone = m_plainSession->getSystemAccessRights();
   ASSERT_EQ(everyone & MANAGE, 0u);
   uint64_t previous = everyone;
   for (const RightsChange &change : changes)
   {
      m_plainSession->clearSent();
      ASSERT_EQ(change.change(), RCC_SUCCESS) << change.what;
      uint64_t expected = everyone | change.rights;
      EXPECT_EQ(m_plainSession->getSystemAccessRights(), expected) << change.what;
      std::optional<uint64_t> expectedTold;
      if (expected != previous)
         expectedTold = expected;
      EXPECT_EQ(toldRights(), expectedTold) << change.what << ": the client is told of a change, and only then";
      previous = expected;
      EXPECT_EQ(tryCreation(row++), (change.rights & MANAGE) ? RCC_SUCCESS : RCC_ACCESS_DENIED) << change.what;
   }
}
