// The state of a login in progress on a client session: made afresh by
// each CMD_LOGIN, kept while a second step (a two-factor response, the
// answer to a RADIUS challenge) is due, and dropped when the login completes.
//
// Thread-safety: the session's own; its login requests run in order.
#pragma once

#include "ovcore-security-2fa.h"
#include "ovcore-security-radius.h"

#include <cstdint>
#include <memory>

struct LoginInfo
{
   // The challenge the client asked for last; a new one replaces it.
   std::unique_ptr<TwoFactorAuthenticationToken> twoFactorToken;
   wchar_t loginName[64] = L"(null)";
   // Password grace logins left, as the authentication reported them.
   int32_t graceLogins = 0;
   bool changePassword = false;
   bool closeOtherSessions = false;
   // Logged in by a persistent or service token.
   bool tokenLogin = false;
   // The failed attempt locked the account.
   bool intruderLockout = false;
   bool radiusChallengePending = false;
   // The back-off refused the attempt before any check.
   bool refusedByBackoff = false;
   RADIUSChallengeData radiusChallenge = {};
};
