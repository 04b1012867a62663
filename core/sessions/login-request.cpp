// CMD_LOGIN: the client describes itself, its version is checked against
// the configured minimum, its credential is checked, and the login either
// completes, waits for a second step (a RADIUS challenge or a second
// factor) or is refused and audited.
#include "ovcore-kernel-configvars.h"
#include "ovcore-sessions-login.h"
#include "ovcore-sessions.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovtext.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>

namespace
{
constexpr uint32_t CLIENT_TYPE_WEB = 1;
constexpr uint32_t CLIENT_TYPE_LAST = 4;

// "major.minor.release.build", each part one byte; a two-part version of
// a snapshot build counts as release 255 of that minor version.
uint32_t VersionNumber(const wchar_t *text)
{
   int major = 0, minor = 0, release = 0, build = 0;
   int parts = swscanf(text, L"%d.%d.%d.%d", &major, &minor, &release, &build);
   if ((parts == 2) && (wcsstr(text, L"-SNAPSHOT") != nullptr))
      release = 255;
   return (static_cast<uint32_t>(major & 0xFF) << 24) | (static_cast<uint32_t>(minor & 0xFF) << 16) |
          (static_cast<uint32_t>(release & 0xFF) << 8) | static_cast<uint32_t>(build & 0xFF);
}

// The address a web client declares for its user is the client's word: the
// workstation of the session's audit records and its name keeps the address
// that connected beside it, cutting the declared one where both do not fit.
void DeclaredWorkstation(const wchar_t *declared, const wchar_t *connected, wchar_t *workstation, size_t size)
{
   std::wstring suffix = std::wstring(L" (via ") + connected + L")";
   std::wstring text = declared;
   text.resize(std::min(text.size(), size - 1 - std::min(suffix.size(), size - 1)));
   wcslcpy(workstation, (text + suffix).c_str(), size);
}
} // namespace

bool ClientSession::takeClientDescription(const OVCPMessage &request, OVCPMessage *reply)
{
   if (request.isFieldExist(VID_CLIENT_INFO))
   {
      wchar_t client[32], os[32], library[16];
      request.getFieldAsString(VID_CLIENT_INFO, client, 32);
      request.getFieldAsString(VID_OS_INFO, os, 32);
      request.getFieldAsString(VID_CLIENT_LIBRARY_VERSION, library, 16);
      swprintf(m_clientInfo, sizeof(m_clientInfo) / sizeof(wchar_t), L"%ls (%ls; libovcl %ls)", client, os, library);

      wchar_t minVersion[64];
      ConfigReadStr(L"Client.MinVersion", minVersion, 64, L"");
      if ((minVersion[0] != 0) && (VersionNumber(library) < VersionNumber(minVersion)))
      {
         reply->setField(VID_VALUE, minVersion);
         reply->setField(VID_RCC, static_cast<uint32_t>(RCC_BAD_CLIENT_VERSION));
         return false;
      }
   }

   m_clientType = request.getFieldAsUInt16(VID_CLIENT_TYPE);
   if (m_clientType > CLIENT_TYPE_LAST)
      m_clientType = 0;
   if (m_clientType == CLIENT_TYPE_WEB)
   {
      m_clientAddress.toString(m_webServerAddress);
      if (request.isFieldExist(VID_CLIENT_ADDRESS))
      {
         wchar_t declared[64];
         request.getFieldAsString(VID_CLIENT_ADDRESS, declared, 64);
         DeclaredWorkstation(declared, m_webServerAddress, m_workstation, sizeof(m_workstation) / sizeof(wchar_t));
         debugPrintf(4, L"Real web client address is %ls", declared);
      }
   }
   if (request.isFieldExist(VID_LANGUAGE))
      request.getFieldAsString(VID_LANGUAGE, m_language, sizeof(m_language) / sizeof(wchar_t));
   return true;
}

void ClientSession::login(const OVCPMessage &request)
{
   OVCPMessage reply(CMD_REQUEST_COMPLETED, request.getId());
   if (!takeClientDescription(request, &reply))
   {
      sendMessage(reply);
      return;
   }

   uint32_t rcc;
   if (isAuthenticated())
   {
      rcc = RCC_OUT_OF_STATE_REQUEST;
   }
   else
   {
      m_loginInfo = std::make_unique<LoginInfo>();
      int authType = request.getFieldAsInt16(VID_AUTH_TYPE);
      debugPrintf(4, L"Selected authentication type is %d", authType);
      rcc = authenticateWithBackoff(request, authType, m_loginInfo.get());
      if (rcc == RCC_RADIUS_CHALLENGE)
      {
         reply.setFieldFromMBString(VID_CHALLENGE, m_loginInfo->radiusChallenge.replyMessage);
         int32_t timeout = ConfigReadInt(L"Server.Security.2FA.TokenTimeout", 120);
         if (timeout > 0)
            reply.setField(VID_TIMEOUT, timeout);
         debugPrintf(4, L"RADIUS Access-Challenge: presenting challenge to user (reply-message: \"%hs\")",
                     m_loginInfo->radiusChallenge.replyMessage);
      }
      else if (rcc != RCC_SUCCESS)
      {
         if (!m_loginInfo->refusedByBackoff)
         {
            writeAuditLog(L"SECURITY", false, 0, L"User \"%ls\" login failed with error code %u (client info: %ls)", m_loginInfo->loginName,
                          rcc, m_clientInfo);
            if (m_loginInfo->intruderLockout)
               writeAuditLog(L"SECURITY", false, 0,
                             L"User account \"%ls\" temporary disabled due to excess count of failed authentication attempts",
                             m_loginInfo->loginName);
         }
         m_userId = 0xFFFFFFFF;
      }
      else
      {
         rcc = decideSecondFactor(request, &reply);
      }
   }
   reply.setField(VID_RCC, rcc);
   sendMessage(reply);
}
