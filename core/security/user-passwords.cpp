// Setting and checking a user's password outside a login: the own change under the password
// policy and history, the administrator's change, and the check by authentication method. The
// user is read as a copy; hashing, RADIUS and the database run without the user database's lock.
#include "ovcore-kernel-configvars.h"
#include "ovcore-security-ldap.h"
#include "ovcore-security-passwords.h"
#include "ovcore-security-radius.h"
#include "ovcore-security-userdb-objects.h"
#include "password-policy.h"
#include "userdb-internal.h"

#include <ovdb.h>
#include <ovrcc.h>
#include <ovunicode.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace
{
// A change reads the history, hashes and writes the history back outside
// any lock; two changes of one user at once would each lose the other's
// entry, so they take turns. Other users' changes go on in parallel.
class PasswordChangeTurn
{
 public:
   // Waits until no other thread holds a turn for this user, then claims it. The wait tests the
   // condition again after each wakeup, so a spurious wakeup, or one meant for another user, just
   // goes back to sleep. Test and insert happen under one hold of s_lock, so two waiting threads
   // can't both claim the same user.
   explicit PasswordChangeTurn(uint32_t userId) : m_userId(userId)
   {
      std::unique_lock<std::mutex> lock(s_lock);
      s_released.wait(lock, [userId] { return s_busy.count(userId) == 0; });
      s_busy.insert(userId);
   }
   // Gives the turn back. Waiters for different users share one condition variable, so all of them
   // are woken: waking a single one might pick a thread that waits for another user and leave the
   // right one asleep.
   ~PasswordChangeTurn()
   {
      std::lock_guard<std::mutex> lock(s_lock);
      s_busy.erase(m_userId);
      s_released.notify_all();
   }
   // A copy's destructor would take the ID out of s_busy while the first object still counts on
   // it.
   PasswordChangeTurn(const PasswordChangeTurn &) = delete;
   PasswordChangeTurn &operator=(const PasswordChangeTurn &) = delete;

 private:
   uint32_t m_userId;
   static inline std::mutex s_lock;
   static inline std::condition_variable s_released;
   // IDs of the users whose password is being changed now, shared by all turns in the process and
   // guarded by s_lock. The lock is held just to look at or alter the set, not for the length of a
   // change.
   static inline std::set<uint32_t> s_busy;
};

// A user marked deleted is gone for everyone but the next save.
std::unique_ptr<User> CopyOfUser(uint32_t userId)
{
   UserDatabaseLock().readLock();
   const User *user = FindUserLocked(userId);
   // The clone is made under the read lock and belongs to the caller, who can go on using it after
   // the unlock while others change or delete the real user. Null stands for both an unknown and a
   // deleted user.
   std::unique_ptr<User> copy((user != nullptr && !user->isDeleted()) ? static_cast<User *>(user->clone()) : nullptr);
   UserDatabaseLock().unlock();
   return copy;
}

// An empty optional covers a statement that can't be prepared, a failed query, a missing row and a
// NULL column alike. A history that is present but has no text still counts as a value, so the
// caller can tell "nothing stored yet" from "could not be read".
std::optional<std::wstring> ReadPasswordHistory(uint32_t userId)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   std::optional<std::wstring> history;
   db_statement_t *statement = DBPrepare(hdb, L"SELECT password_history FROM users WHERE id=?");
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_INTEGER, userId);
      db_result_t *result = DBSelectPrepared(statement);
      if (result != nullptr)
      {
         if (DBGetNumRows(result) > 0 && !DBIsNull(result, 0, 0))
            history = DBGetFieldAsString(result, 0, 0).cstr();
         DBFreeResult(result);
      }
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return history;
}

// A failed write is not fatal: the password changes all the same.
void WritePasswordHistory(uint32_t userId, const std::wstring &history)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement = DBPrepare(hdb, L"UPDATE users SET password_history=? WHERE id=?");
   if (statement != nullptr)
   {
      DBBind(statement, 1, DB_SQLTYPE_TEXT, history.c_str(), DB_BIND_STATIC);
      DBBind(statement, 2, DB_SQLTYPE_INTEGER, userId);
      DBExecute(statement);
      DBFreeStatement(statement);
   }
   DBConnectionPoolReleaseConnection(hdb);
}

// Looks the user up afresh instead of relying on the caller's copy: hashing took time without the
// lock, and the user may have been deleted meanwhile, which gives RCC_INVALID_USER_ID. The time of
// the last change moves only when users change their own password, not when an administrator sets
// it.
uint32_t InstallPassword(uint32_t userId, const PasswordHash &hash, bool ownChange)
{
   UserDatabaseLock().writeLock();
   User *user = FindUserLocked(userId);
   bool found = (user != nullptr) && !user->isDeleted();
   if (found)
   {
      if (ownChange)
         user->setLastPasswordChange(time(nullptr));
      user->setPasswordHash(hash, ownChange, true);
   }
   UserDatabaseLock().unlock();
   return found ? RCC_SUCCESS : RCC_INVALID_USER_ID;
}

// A hash the library failed to make matches no password: storing it would
// lock the user out while reporting success.
uint32_t HashNewPassword(const char *password, PasswordHash *hash)
{
   // ValidateUserPassword counts a password over this limit as wrong, so one stored here could not
   // be used afterwards.
   if (IsPasswordTooLong(password))
      return RCC_INVALID_ARGUMENT;
   *hash = HashPasswordArgon2id(password);
   if (hash->type == PasswordHashType::NONE)
      return RCC_INTERNAL_ERROR;
   return RCC_SUCCESS;
}

// A directory user's password is checked by a bind with the user's DN.
uint32_t CheckDirectoryPassword(const wchar_t *dn, const char *password)
{
   return LDAPConnection().authenticateUser(dn, password);
}

// RADIUS takes wide text, so a second plain copy of the password comes into being here. It is
// wiped before its memory is released, and with explicit_bzero because a plain memset ahead of a
// free may be optimized away. The size is in bytes: 8 characters are 32 bytes where wchar_t has 4.
bool CheckRadiusPassword(const wchar_t *login, const char *password)
{
   wchar_t *widePassword = WideStringFromUTF8String(password);
   bool valid = RadiusCheckPassword(login, widePassword);
   explicit_bzero(widePassword, wcslen(widePassword) * sizeof(wchar_t));
   MemFree(widePassword);
   return valid;
}

// Two answers come back: the return code tells whether the check could be made, and isValid what
// it found. On an error code isValid is left as it was. Only the local methods pass needsUpgrade
// on, since the other two check against a password kept elsewhere. For the combined certificate
// methods this covers the password half.
uint32_t CheckPasswordByMethod(const User &user, const wchar_t *login, const char *password, bool *isValid, bool *needsUpgrade)
{
   switch (user.getAuthMethod())
   {
   case UserAuthenticationMethod::LOCAL:
   case UserAuthenticationMethod::CERTIFICATE_OR_LOCAL:
      *isValid = user.validatePassword(password, needsUpgrade);
      return RCC_SUCCESS;
   case UserAuthenticationMethod::RADIUS:
   case UserAuthenticationMethod::CERTIFICATE_OR_RADIUS:
      *isValid = CheckRadiusPassword(login, password);
      return RCC_SUCCESS;
   case UserAuthenticationMethod::LDAP:
      if (!user.hasFlag(UF_LDAP_USER))
      {
         *isValid = false;
         return RCC_SUCCESS;
      }
      // A refused bind is a wrong password, hence a completed check with isValid false. Any other
      // failure goes back as an error, so that a directory that can't be asked is not reported as
      // a wrong password.
      switch (uint32_t rcc = CheckDirectoryPassword(user.getLdapDn().value_or(L"").c_str(), password))
      {
      case RCC_SUCCESS:
         *isValid = true;
         return RCC_SUCCESS;
      case RCC_ACCESS_DENIED:
         *isValid = false;
         return RCC_SUCCESS;
      default:
         return rcc;
      }
   default:
      return RCC_UNSUPPORTED_AUTH_METHOD;
   }
}

// Only the hash that was checked is replaced: a password set meanwhile stays.
void UpgradePasswordHash(uint32_t userId, const PasswordHash &checked, const char *password)
{
   // Hashing comes before the lock because Argon2id is slow by design and would hold up everyone
   // who needs the user database. If it fails, the old hash simply stays and the password check
   // that led here keeps its result.
   PasswordHash upgraded;
   if (HashNewPassword(password, &upgraded) != RCC_SUCCESS)
      return;
   UserDatabaseLock().writeLock();
   User *user = FindUserLocked(userId);
   if (user != nullptr && !user->isDeleted() && user->getPasswordHash().toText() == checked.toText())
      user->setPasswordHash(upgraded, false, false);
   UserDatabaseLock().unlock();
}

// Runs on the caller's copy, with the caller holding the user's turn. The old password is verified
// before anything is said about the new one, then come strength, history and hashing, and the user
// is altered last, so each refusal leaves the password as it was.
uint32_t ChangeOwnPassword(const User &user, const char *newPassword, const char *oldPassword)
{
   bool needsUpgrade;
   if (user.hasFlag(UF_CANNOT_CHANGE_PASSWORD) || !user.validatePassword(oldPassword, &needsUpgrade))
      return RCC_ACCESS_DENIED;
   int32_t minLength = user.getMinPasswordLength();
   // -1 means the user has no limit of their own. With a server setting of 8, a user at -1 needs 8
   // characters, while a user at 0 keeps 0.
   if (minLength == -1)
      minLength = ConfigReadInt(L"Server.Security.MinPasswordLength", 0);
   if (!IsPasswordStrongEnough(newPassword, minLength, ConfigReadULong(L"Server.Security.PasswordComplexity", 0)))
      return RCC_WEAK_PASSWORD;

   int32_t depth = ConfigReadInt(L"Server.Security.PasswordHistoryLength", 0);
   std::vector<std::wstring> history;
   if (depth > 0)
   {
      std::optional<std::wstring> stored = ReadPasswordHistory(user.getId());
      // Without the stored history reuse can't be ruled out, and writing back would replace the
      // old entries with the new one alone, so the change is refused.
      if (!stored.has_value())
         return RCC_DB_FAILURE;
      history = ParsePasswordHistory(*stored);
      if (IsPasswordInHistory(history, newPassword, depth))
         return RCC_REUSED_PASSWORD;
   }
   PasswordHash hash;
   uint32_t rcc = HashNewPassword(newPassword, &hash);
   if (rcc != RCC_SUCCESS)
      return rcc;
   // The hash that goes into the history is the new one, so the password now being set is itself
   // among those refused at the next change. With a depth of 0 the stored history is neither read
   // nor touched.
   if (depth > 0)
      WritePasswordHistory(user.getId(), FormatPasswordHistory(AddToPasswordHistory(history, hash.toText(), depth)));
   return InstallPassword(user.getId(), hash, true);
}
} // namespace

uint32_t SetUserPassword(uint32_t userId, const char *newPassword, const char *oldPassword, bool changeOwnPassword)
{
   if (userId & GROUP_FLAG)
      return RCC_INVALID_USER_ID;
   // Taken before the copy is made, so that a second change waiting here sees the hash the first
   // one installed and checks the old password against that. It is held until the function
   // returns, past the history write and the install.
   PasswordChangeTurn turn(userId);
   std::unique_ptr<User> user = CopyOfUser(userId);
   if (user == nullptr)
      return RCC_INVALID_USER_ID;
   if (changeOwnPassword)
      return ChangeOwnPassword(*user, newPassword, (oldPassword != nullptr) ? oldPassword : "");
   // The administrator's path asks for no old password and skips the strength and history checks;
   // the length limit in HashNewPassword still applies.
   PasswordHash hash;
   uint32_t rcc = HashNewPassword(newPassword, &hash);
   return (rcc == RCC_SUCCESS) ? InstallPassword(userId, hash, false) : rcc;
}

// A wrong password is RCC_SUCCESS with isValid false; error codes are for users that don't exist
// and checks that couldn't be made. It takes no turn, so it can run beside a change of the same
// user.
uint32_t ValidateUserPassword(uint32_t userId, const wchar_t *login, const char *password, bool *isValid)
{
   if (userId & GROUP_FLAG)
      return RCC_INVALID_USER_ID;
   std::unique_ptr<User> user = CopyOfUser(userId);
   if (user == nullptr)
      return RCC_INVALID_USER_ID;
   if (IsPasswordTooLong(password))
   {
      *isValid = false;
      return RCC_SUCCESS;
   }
   bool needsUpgrade = false;
   uint32_t rcc = CheckPasswordByMethod(*user, login, password, isValid, &needsUpgrade);
   // The hash handed over is the one from the copy, which is what the password was checked
   // against. The result of the upgrade doesn't affect the answer.
   if (rcc == RCC_SUCCESS && *isValid && needsUpgrade)
      UpgradePasswordHash(userId, user->getPasswordHash(), password);
   return rcc;
}
