// A client session without a connection that plays a given user and keeps
// the notices sent to it; it leaves the registry when it is destroyed.
#pragma once

#include <ovcore-sessions.h>

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>

#include <string>
#include <utility>
#include <vector>

class RecordingSession : public ClientSession
{
 public:
   explicit RecordingSession(uint32_t userId, const wchar_t *loginName = L"", bool authenticated = true) : m_userId(userId), m_loginName(loginName)
   {
      if (authenticated)
         setFlag(CS_FLAG_AUTHENTICATED);
   }
   // Shows the peer's address as its workstation, as a connected session does.
   RecordingSession(uint32_t userId, const wchar_t *loginName, const InetAddress &peer)
       : ClientSession(INVALID_SOCKET, peer), m_userId(userId), m_loginName(loginName)
   {
      setFlag(CS_FLAG_AUTHENTICATED);
   }
   ~RecordingSession() override { leave(); }

   bool enroll() { return m_registered = RegisterClientSession(this); }
   void leave()
   {
      if (m_registered)
         UnregisterClientSession(getId());
      m_registered = false;
   }

   uint32_t getUserId() const override { return m_userId; }
   const wchar_t *getLoginName() const override { return m_loginName.c_str(); }
   bool sendMessage(const OVCPMessage &msg) override
   {
      if (msg.getCode() == CMD_NOTIFY)
         notices.emplace_back(msg.getFieldAsUInt32(VID_NOTIFICATION_CODE), msg.getFieldAsUInt32(VID_NOTIFICATION_DATA));
      return true;
   }

   // Code and data word of every CMD_NOTIFY, in order.
   std::vector<std::pair<uint32_t, uint32_t>> notices;

 private:
   uint32_t m_userId;
   bool m_registered = false;
   std::wstring m_loginName;
};
