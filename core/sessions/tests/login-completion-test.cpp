// The end of a login: a session whose user was accepted becomes
// authenticated and its reply names the user and the session; one with no
// accepted user is refused and stays as it was.
#include <ovcore-sessions.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <gtest/gtest.h>

TEST(LoginCompletion, AnAcceptedUserIsLoggedInAndNamedInTheReply)
{
   ClientSession session;
   session.setId(12);
   session.setUserForTest(7, 0x30);
   session.clearFlag(CS_FLAG_AUTHENTICATED);
   OVCPMessage request(CMD_LOGIN, 1), reply(CMD_REQUEST_COMPLETED, 1);

   EXPECT_EQ(session.finalizeLogin(request, &reply), static_cast<uint32_t>(RCC_SUCCESS));
   EXPECT_TRUE(session.isAuthenticated());
   EXPECT_EQ(reply.getFieldAsUInt32(VID_USER_ID), 7u);
   EXPECT_EQ(reply.getFieldAsUInt64(VID_USER_SYS_RIGHTS), 0x30u);
   EXPECT_EQ(reply.getFieldAsUInt32(VID_SESSION_ID), 12u);
   EXPECT_NE(wcschr(session.getSessionName(), L'@'), nullptr);
}

TEST(LoginCompletion, NoAcceptedUserIsRefused)
{
   ClientSession session;
   OVCPMessage request(CMD_LOGIN, 1), reply(CMD_REQUEST_COMPLETED, 1);

   EXPECT_EQ(session.finalizeLogin(request, &reply), static_cast<uint32_t>(RCC_ACCESS_DENIED));
   EXPECT_FALSE(session.isAuthenticated());
   EXPECT_FALSE(reply.isFieldExist(VID_USER_ID));
   EXPECT_STREQ(session.getSessionName(), L"<not logged in>");
}
