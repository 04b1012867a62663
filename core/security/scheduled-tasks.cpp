// The scheduled clean-up of expired user authentication tokens, and reloads of CRLs.
#include "auth-token-map.h"
#include "ovcore-security.h"

#include <ovagent-crl.h>
#include <ovlog.h>

namespace
{
bool ReachedMaxLifetime(const AuthenticationTokenDescriptor &token, int64_t now)
{
   return token.maxExpirationTime > 0 && token.maxExpirationTime <= now;
}
} // namespace

// Expired tokens that nobody presents would stay forever otherwise.
void CheckUserAuthTokensTask(const std::shared_ptr<ScheduledTaskParameters> &)
{
   int64_t now = AuthTokensNow();
   auto expired = CollectAuthTokens(
       [now](const AuthenticationTokenDescriptor &token) { return token.expirationTime <= now || ReachedMaxLifetime(token, now); });
   for (const auto &token : expired)
   {
      ovlog_debug_tag(L"auth", 4, L"User authentication token \"%ls\" has expired%ls",
                      token->maskedText.empty() ? L"unavailable" : token->maskedText.c_str(),
                      ReachedMaxLifetime(*token, now) ? L" (max lifetime reached)" : L"");
      DropAuthToken(*token);
   }
}

void ReloadCRLsTask(const std::shared_ptr<ScheduledTaskParameters> &)
{
   ovlog_debug_tag(L"crypto.cert", 2, L"Reloading all registered CRLs");
   ReloadAllCRLs();
}
