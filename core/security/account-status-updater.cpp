// The "AccountUpdate" thread: once a minute it lifts temporary lockouts that have ended and
// disables accounts unused for "BlockInactiveUserAccounts" days.
#include "ovcore-kernel-configvars.h"
#include "ovcore-security-audit.h"
#include "ovcore-security-passwords.h"
#include "ovcore-security-userdb-objects.h"
#include "userdb-internal.h"

#include <ovlog.h>
#include <ovmutex.h>
#include <ovshutdown.h>
#include <ovthread.h>

#include <string>
#include <vector>

// Runs a background thread that wakes about once a minute and passes over the user accounts under
// the database's write lock. Changes are made to the accounts at once, but their audit texts are
// gathered in a list and written after the lock is released. The thread handle and the stop
// condition are shared by the start and stop functions, which must be called in turn.
#define DEBUG_TAG L"userdb"
#define SECONDS_PER_DAY 86400
// The records of the server itself carry session -1.
#define NO_CLIENT_SESSION 0xFFFFFFFFu

namespace
{
THREAD s_thread = INVALID_THREAD_HANDLE;
Condition s_stop(true);

// An account with no recorded login is never inactive. A recorded enable time must be past the
// period too, so a long idle account that was just enabled gets the full time again.
bool IsInactive(const User &user, time_t now, int32_t days)
{
   // Widening before multiplying avoids 32-bit overflow: 30 days are 2,592,000 seconds, but 30,000
   // days exceed what int32_t holds.
   time_t period = static_cast<time_t>(days) * SECONDS_PER_DAY;
   return user.getLastLogin() > 0 && user.getLastLogin() + period < now &&
          (user.getEnableTime() == 0 || user.getEnableTime() + period < now);
}

// The text of each record to write once the lock is released: the audit log
// reaches sessions and collectors, which must not wait on the user database.
void UpdateUserLocked(User *user, time_t now, int32_t inactivityDays, std::vector<std::pair<uint32_t, std::wstring>> *records)
{
   // A disabled account without an end time stays disabled.
   if (user->isDisabled() && user->getDisabledUntil() > 0 && now >= user->getDisabledUntil())
   {
      user->enable();
      ovlog_debug_tag(DEBUG_TAG, 3, L"Temporary disabled user account \"%ls\" re-enabled", user->getName());
      records->emplace_back(user->getId(), std::wstring(L"Temporary disabled user account \"") + user->getName() + L"\" re-enabled by system");
   }
   // Skipping disabled accounts keeps the same one from being recorded again every minute.
   if (inactivityDays > 0 && !user->isDisabled() && IsInactive(*user, now, inactivityDays))
   {
      user->disable();
      ovlog_debug_tag(DEBUG_TAG, 3, L"User account \"%ls\" disabled due to inactivity", user->getName());
      records->emplace_back(user->getId(), std::wstring(L"User account \"") + user->getName() + L"\" disabled by system due to inactivity");
   }
}

void AccountStatusUpdater()
{
   ThreadSetName("AccountUpdate");
   ovlog_debug_tag(DEBUG_TAG, 2, L"User account status update thread started");
   for (;;)
   {
      bool stopping = false;
      // The minute is waited in one-second slices because a server shutdown is polled, not
      // signalled through s_stop.
      for (int second = 0; second < 60 && !stopping; second++)
         stopping = s_stop.wait(1000) || IsShutdownInProgress();
      if (stopping)
         break;
      ovlog_debug_tag(DEBUG_TAG, 8, L"AccountStatusUpdater: wakeup");
      UpdateUserAccountStatus(time(nullptr));
   }
   ovlog_debug_tag(DEBUG_TAG, 2, L"User account status update thread stopped");
}
} // namespace

void UpdateUserAccountStatus(time_t now)
{
   // The default of 0 turns the inactivity check off, while lockouts are still lifted.
   int32_t inactivityDays = ConfigReadInt(L"BlockInactiveUserAccounts", 0);
   // Ids and texts are copies, so nothing here refers to a User once the lock is gone.
   std::vector<std::pair<uint32_t, std::wstring>> records;
   UserDatabaseLock().writeLock();
   for (UserDatabaseObject *object : AllUserDBObjectsLocked())
      if (!object->isGroup() && !object->isDeleted())
         UpdateUserLocked(static_cast<User *>(object), now, inactivityDays, &records);
   UserDatabaseLock().unlock();
   for (const auto &[userId, text] : records)
      WriteAuditLog(L"SECURITY", true, userId, nullptr, NO_CLIENT_SESSION, 0, L"%ls", text.c_str());
}

void StartAccountStatusUpdater()
{
   // Clears a signal left by an earlier stop, which could end the new thread at its first wait.
   s_stop.reset();
   s_thread = ThreadCreateEx(AccountStatusUpdater);
}

void StopAccountStatusUpdater()
{
   if (s_thread == INVALID_THREAD_HANDLE)
      return;
   // The signal must precede the join, which also waits for a pass already under way.
   s_stop.set();
   ThreadJoin(s_thread);
   s_thread = INVALID_THREAD_HANDLE;
}
