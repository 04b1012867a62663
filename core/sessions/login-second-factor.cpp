// The second factor of a login whose credential was accepted: asked for
// when the user has methods (unless a trusted device skips it), skipped
// when none is configured, and when two-factor authentication is enforced
// without a method, allowed only while two-factor grace logins last.
#include "ovcore-kernel-configvars.h"
#include "ovcore-security-2fa.h"
#include "ovcore-security-users.h"
#include "ovcore-sessions-login.h"
#include "ovcore-sessions.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <string>
#include <vector>

namespace
{
constexpr uint32_t METHOD_LIST_BASE = 0x10000000;
} // namespace

uint32_t ClientSession::decideSecondFactor(const OVCPMessage &request, OVCPMessage *reply)
{
   std::vector<std::wstring> methods = GetUserConfigured2FAMethods(m_userId).value_or(std::vector<std::wstring>());
   uint32_t rcc;
   if (!methods.empty())
   {
      size_t tokenSize = 0;
      const uint8_t *token = request.getBinaryFieldPtr(VID_TRUSTED_DEVICE_TOKEN, &tokenSize);
      if ((token != nullptr) && Validate2FATrustedDeviceToken(token, tokenSize, m_userId))
      {
         debugPrintf(4, L"Two-factor authentication is not required (valid trusted device token provided)");
         rcc = finalizeLogin(request, reply);
         m_loginInfo.reset();
         return rcc;
      }
      debugPrintf(4, L"Two-factor authentication is required (%d methods available)", static_cast<int>(methods.size()));
      uint32_t fieldId = METHOD_LIST_BASE;
      for (const std::wstring &method : methods)
         reply->setField(fieldId++, method.c_str());
      reply->setField(VID_2FA_METHOD_COUNT, static_cast<uint32_t>(methods.size()));
      reply->setField(VID_TRUSTED_DEVICES_ALLOWED,
                      static_cast<uint16_t>((ConfigReadInt(L"Server.Security.2FA.TrustedDeviceTTL", 0) > 0) ? 1 : 0));
      return RCC_2FA_REQUIRED;
   }

   if (!Is2FAEnforcedForUser(m_userId))
   {
      debugPrintf(4, L"Two-factor authentication is not required (not configured)");
      rcc = finalizeLogin(request, reply);
      m_loginInfo.reset();
      return rcc;
   }

   uint32_t grace = Get2FAGraceLogins(m_userId);
   if (grace < 1)
   {
      debugPrintf(4, L"Two-factor authentication enforcement active, no 2FA configured, and no grace logins remaining - denying login");
      m_userId = 0xFFFFFFFF;
      return RCC_2FA_NOT_CONFIGURED;
   }
   Decrease2FAGraceLogins(m_userId);
   debugPrintf(4, L"Two-factor authentication enforcement active but not configured, allowing grace login (%d remaining)",
               static_cast<int>(grace - 1));
   rcc = finalizeLogin(request, reply);
   m_loginInfo.reset();
   reply->setField(VID_2FA_GRACE_LOGIN, static_cast<uint16_t>(1));
   reply->setField(VID_2FA_GRACE_LOGINS, grace - 1);
   return rcc;
}
