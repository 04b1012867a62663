// User logins: the user's method chooses the check, which runs on a copy of
// the user outside the user database's lock (a RADIUS exchange, an LDAP bind
// and an Argon2id verification each take long), and the outcome is recorded
// on the stored user after a fresh lookup. A password login that finds no
// password to check (no such user, a service or token-only account, a
// method that takes none, the directory's method for a user not in the
// directory), or refuses a password at an older hash, checks a stand-in hash
// all the same.
#include "ovcore-kernel-configvars.h"
#include "ovcore-security-auth.h"
#include "ovcore-security-ldap.h"
#include "ovcore-security-password-hash.h"
#include "ovcore-security-passwords.h"
#include "ovcore-security-radius.h"
#include "ovcore-security-user-certificates.h"
#include "ovcore-security-userdb-objects.h"
#include "userdb-internal.h"

#include <ovlog.h>
#include <ovrcc.h>
#include <ovunicode.h>

#include <cstring>
#include <memory>

#define DEBUG_TAG L"userdb"

namespace
{
enum class Check
{
   LOCAL,
   RADIUS,
   CERTIFICATE,
   LDAP,
   REFUSED,
   UNSUPPORTED
};

Check ChooseCheck(UserAuthenticationMethod method, bool certificateLogin)
{
   switch (method)
   {
   case UserAuthenticationMethod::LOCAL:
      return certificateLogin ? Check::REFUSED : Check::LOCAL;
   case UserAuthenticationMethod::RADIUS:
      return certificateLogin ? Check::REFUSED : Check::RADIUS;
   case UserAuthenticationMethod::CERTIFICATE:
      return certificateLogin ? Check::CERTIFICATE : Check::REFUSED;
   case UserAuthenticationMethod::CERTIFICATE_OR_LOCAL:
      return certificateLogin ? Check::CERTIFICATE : Check::LOCAL;
   case UserAuthenticationMethod::CERTIFICATE_OR_RADIUS:
      return certificateLogin ? Check::CERTIFICATE : Check::RADIUS;
   case UserAuthenticationMethod::LDAP:
      return certificateLogin ? Check::REFUSED : Check::LDAP;
   default:
      return Check::UNSUPPORTED;
   }
}

// What a check found: passed or not, the result a failure gives, and
// whether a passed local check found the stored hash in need of renewal.
// A RADIUS challenge ends the login before anything is recorded.
struct CheckOutcome
{
   bool passed = false;
   uint32_t rcc = RCC_ACCESS_DENIED;
   bool needsUpgrade = false;
   bool radiusChallenge = false;
};

CheckOutcome CheckRadius(const User &user, const char *password, RADIUSChallengeData *challenge)
{
   wchar_t widePassword[256];
   size_t length = utf8_to_wchar(password, -1, widePassword, 255);
   widePassword[(length < 256) ? length : 255] = 0;
   int result = RadiusAuth(user.getName(), widePassword, challenge);
   explicit_bzero(widePassword, sizeof(widePassword));
   CheckOutcome outcome;
   outcome.passed = (result == RADIUS_RESULT_ACCEPT);
   outcome.radiusChallenge = (result == RADIUS_RESULT_CHALLENGE) && (challenge != nullptr);
   return outcome;
}

CheckOutcome CheckLdap(const User &user, const char *password, bool certificateLogin)
{
   CheckOutcome outcome;
   if (certificateLogin)
      return outcome;
   if (!user.hasFlag(UF_LDAP_USER) || !user.getLdapDn().has_value())
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"LDAP authentication request for local user \"%ls\"", user.getName());
      SpendPasswordCheck(password);
      return outcome;
   }
   uint32_t rcc = LDAPConnection().authenticateUser(user.getLdapDn()->c_str(), password);
   outcome.passed = (rcc == RCC_SUCCESS);
   if (!outcome.passed)
      outcome.rcc = rcc;
   return outcome;
}

CheckOutcome RunCheck(Check check, const User &user, const char *password, size_t signatureLength, X509 *certificate,
                      const uint8_t *challenge, RADIUSChallengeData *radiusChallenge)
{
   CheckOutcome outcome;
   switch (check)
   {
   case Check::LOCAL:
      outcome.passed = user.validatePassword(password, &outcome.needsUpgrade);
      // An older hash, or none, refuses at once: without a check of full
      // cost the answer would tell such an account, and a wrong guess at
      // it, from a name nobody has.
      if (!outcome.passed && (user.getPasswordHash().type != PasswordHashType::ARGON2ID))
         SpendPasswordCheck(password);
      break;
   case Check::RADIUS:
      outcome = CheckRadius(user, password, radiusChallenge);
      break;
   case Check::CERTIFICATE:
      outcome.passed = (signatureLength > 0) && (certificate != nullptr) &&
                       ValidateUserCertificate(certificate, user.getName(), challenge, reinterpret_cast<const uint8_t *>(password),
                                               signatureLength, static_cast<CertificateMappingMethod>(user.getCertMappingMethod()),
                                               user.getCertMappingData().has_value() ? user.getCertMappingData()->c_str() : nullptr);
      break;
   case Check::LDAP:
      outcome = CheckLdap(user, password, signatureLength > 0);
      break;
   case Check::REFUSED:
      break;
   case Check::UNSUPPORTED:
      ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"Unsupported authentication method %d requested for user %ls",
                      static_cast<int>(user.getAuthMethod()), user.getName());
      break;
   }
   if (((check == Check::REFUSED) || (check == Check::UNSUPPORTED)) && (signatureLength == 0))
      SpendPasswordCheck(password);
   return outcome;
}

// Whether the password must be changed now, which only a local password
// check decides: the flag, or a password older than
// "Server.Security.PasswordExpiration" days.
bool MustChangePassword(const User &user)
{
   if (user.hasFlag(UF_CHANGE_PASSWORD))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"Password for user \"%ls\" need to be changed", user.getName());
      return true;
   }
   int32_t days = ConfigReadInt(L"Server.Security.PasswordExpiration", 0);
   if ((days <= 0) || user.hasFlag(UF_PASSWORD_NEVER_EXPIRES) ||
       (time(nullptr) <= user.getLastPasswordChange() + static_cast<time_t>(days) * 86400))
      return false;
   ovlog_debug_tag(DEBUG_TAG, 4, L"Password for user \"%ls\" has expired", user.getName());
   return true;
}

// The user's copy to check, with the lock released; null (nothing written)
// for no such user, a deleted one, and a service account.
std::unique_ptr<User> CopyForCheck(const wchar_t *login)
{
   UserDatabaseLock().readLock();
   const User *user = FindUserByNameLocked(login);
   std::unique_ptr<User> copy = ((user != nullptr) && !user->isDeleted()) ? std::make_unique<User>(*user) : nullptr;
   UserDatabaseLock().unlock();
   if ((copy != nullptr) && copy->hasFlag(UF_SERVICE_ACCOUNT))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"User \"%ls\" is a service account (interactive login not allowed)", login);
      return nullptr;
   }
   return copy;
}

struct LoginOutputs
{
   bool *changePassword;
   bool *intruderLockout;
   uint32_t *graceLogins;
};

// Under the write lock, on the stored user that passed its check. The
// rights and the group flags are read afterwards under the read lock: their
// walk over the groups would hold up every reader.
uint32_t RecordSuccessLocked(User *user, bool localCheck, const PasswordHash *upgradedHash, const LoginOutputs &out)
{
   if (upgradedHash != nullptr)
   {
      ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Password hash has to be recomputed for user \"%ls\"", user->getName());
      user->setPasswordHash(*upgradedHash, false, false);
   }
   *out.intruderLockout = false;
   if (user->isDisabled())
      return RCC_ACCOUNT_DISABLED;
   user->resetAuthFailures();
   bool changePassword = localCheck && MustChangePassword(*user);
   *out.changePassword = changePassword;
   if (changePassword && (user->getId() != 0) && (user->getGraceLogins() <= 0))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"User \"%ls\" has no grace logins left", user->getName());
      return RCC_NO_GRACE_LOGINS;
   }
   *out.graceLogins = static_cast<uint32_t>(user->getGraceLogins());
   user->updateLastLogin();
   return RCC_SUCCESS;
}
} // namespace

uint32_t AuthenticateUser(const wchar_t *login, const char *password, size_t signatureLength, X509 *certificate, const uint8_t *challenge,
                          uint32_t *userId, uint64_t *systemRights, bool *changePassword, bool *intruderLockout, bool *closeOtherSessions,
                          bool ssoAuth, uint32_t *graceLogins, RADIUSChallengeData *radiusChallenge)
{
   bool passwordLogin = !ssoAuth && (signatureLength == 0);
   if (passwordLogin && IsPasswordTooLong(password))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"Password given for user \"%ls\" is longer than %d bytes", login,
                      static_cast<int>(MAX_PASSWORD_BYTES));
      return RCC_ACCESS_DENIED;
   }
   std::unique_ptr<User> copy = CopyForCheck(login);
   if (copy == nullptr)
   {
      if (passwordLogin)
         SpendPasswordCheck(password);
      return RCC_ACCESS_DENIED;
   }
   uint32_t id = copy->getId();
   *closeOtherSessions = false;
   *userId = id;

   Check check = Check::LOCAL;
   CheckOutcome outcome;
   if (ssoAuth)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"User \"%ls\" already authenticated by SSO server", login);
      outcome.passed = true;
   }
   else if (copy->hasFlag(UF_TOKEN_AUTH_ONLY))
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"User \"%ls\" can be authenticated only by token", login);
      if (passwordLogin)
         SpendPasswordCheck(password);
      return RCC_ACCESS_DENIED;
   }
   else
   {
      check = ChooseCheck(copy->getAuthMethod(), signatureLength > 0);
      outcome = RunCheck(check, *copy, password, signatureLength, certificate, challenge, radiusChallenge);
   }
   if (outcome.radiusChallenge)
   {
      if (copy->isDisabled())
      {
         ovlog_debug_tag(DEBUG_TAG, 4, L"User \"%ls\" is disabled - denying RADIUS challenge", login);
         return RCC_ACCOUNT_DISABLED;
      }
      return RCC_RADIUS_CHALLENGE;
   }
   copy.reset();
   // The new hash is made before the lock is taken: Argon2id is slow on purpose.
   std::unique_ptr<PasswordHash> upgradedHash;
   if (outcome.passed && outcome.needsUpgrade)
      upgradedHash = std::make_unique<PasswordHash>(HashPasswordArgon2id(password));

   UserDatabaseLock().writeLock();
   User *user = FindUserByNameLocked(login);
   uint32_t rcc;
   if ((user == nullptr) || user->isDeleted() || (user->getId() != id))
   {
      rcc = RCC_ACCESS_DENIED;
   }
   else if (!outcome.passed)
   {
      user->increaseAuthFailures();
      *intruderLockout = user->hasFlag(UF_INTRUDER_LOCKOUT);
      rcc = outcome.rcc;
   }
   else
   {
      LoginOutputs out = {changePassword, intruderLockout, graceLogins};
      rcc = RecordSuccessLocked(user, !ssoAuth && (check == Check::LOCAL), upgradedHash.get(), out);
   }
   UserDatabaseLock().unlock();
   if (rcc == RCC_SUCCESS)
   {
      UserDatabaseLock().readLock();
      *systemRights = GetEffectiveSystemRightsLocked(id);
      *closeOtherSessions = IsCloseOtherSessionsRequestedLocked(id);
      UserDatabaseLock().unlock();
   }
   return rcc;
}

uint32_t SpendGraceLogin(uint32_t userId, uint32_t *graceLogins)
{
   UserDatabaseLock().writeLock();
   User *user = FindUserLocked(userId);
   uint32_t rcc = RCC_ACCESS_DENIED;
   if ((user != nullptr) && !user->isDeleted())
   {
      if ((userId == 0) || user->spendGraceLogin())
      {
         *graceLogins = static_cast<uint32_t>(user->getGraceLogins());
         rcc = RCC_SUCCESS;
      }
      else
      {
         ovlog_debug_tag(DEBUG_TAG, 4, L"User \"%ls\" has no grace logins left", user->getName());
         rcc = RCC_NO_GRACE_LOGINS;
      }
   }
   UserDatabaseLock().unlock();
   return rcc;
}

namespace
{
uint32_t AuthenticateInto(const wchar_t *login, const char *credential, size_t signatureLength, X509 *certificate,
                          const uint8_t *challenge, UserAuthentication *result)
{
   *result = UserAuthentication();
   bool closeOtherSessions = false;
   uint32_t graceLogins = 0;
   uint32_t rcc = AuthenticateUser(login, credential, signatureLength, certificate, challenge, &result->userId, &result->systemRights,
                                   &result->passwordExpired, &result->intruderLockout, &closeOtherSessions, false, &graceLogins, nullptr);
   result->graceLogins = static_cast<int>(graceLogins);
   return rcc;
}
} // namespace

uint32_t AuthenticateUser(const wchar_t *login, const char *passwordUtf8, UserAuthentication *result)
{
   return AuthenticateInto(login, passwordUtf8, 0, nullptr, nullptr, result);
}

uint32_t AuthenticateUser(const wchar_t *login, const uint8_t *signature, size_t signatureLength, X509 *certificate,
                          const uint8_t *challenge, UserAuthentication *result)
{
   // Without bytes the signature would be read as a password, which is no
   // text of any length.
   if (signatureLength == 0)
   {
      *result = UserAuthentication();
      return RCC_INVALID_REQUEST;
   }
   return AuthenticateInto(login, reinterpret_cast<const char *>(signature), signatureLength, certificate, challenge, result);
}

uint32_t SpendGraceLogin(uint32_t userId)
{
   uint32_t graceLogins;
   return SpendGraceLogin(userId, &graceLogins);
}
