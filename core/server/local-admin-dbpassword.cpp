// The database password typed in by an operator at start-up. The window in
// which it is accepted is exactly the start-up's wait: before it nothing
// would read the password, after it the server is connected and a new
// password would either be ignored or replace a working one. Within the
// window only a password that opens the database ends the wait, so a wrong
// one, from a typing error or from another local user, cannot take the
// place of the right one.
#include "ovcore-kernel-config.h"
#include "ovcore-server-localadmin.h"
#include "server-internal.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovsecret.h>
#include <ovtext.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>

#define DEBUG_TAG L"localadmin"

// How often the wait looks for a stop signal.
static constexpr auto STOP_SIGNAL_CHECK_INTERVAL = std::chrono::milliseconds(200);

enum class PasswordHandOver
{
   NOT_EXPECTED,
   WAITING,
   RECEIVED,
   CANCELLED
};

static std::mutex s_lock;
static std::condition_variable s_received;
static PasswordHandOver s_state = PasswordHandOver::NOT_EXPECTED;

// The launcher blocks SIGTERM and SIGINT on the start-up thread and takes
// them only once the server runs, so a stop request made during the wait is
// pending here until taken.
static bool TakeStopSignal()
{
   sigset_t stopSignals;
   sigemptyset(&stopSignals);
   sigaddset(&stopSignals, SIGTERM);
   sigaddset(&stopSignals, SIGINT);
   timespec noWait = {0, 0};
   return sigtimedwait(&stopSignals, nullptr, &noWait) > 0;
}

bool WaitForDatabasePassword()
{
   std::unique_lock<std::mutex> guard(s_lock);
   if (s_state == PasswordHandOver::RECEIVED)
      return true;
   s_state = PasswordHandOver::WAITING;
   while (!s_received.wait_for(guard, STOP_SIGNAL_CHECK_INTERVAL, [] { return s_state == PasswordHandOver::RECEIVED; }))
   {
      if (TakeStopSignal())
      {
         s_state = PasswordHandOver::CANCELLED;
         return false;
      }
   }
   return true;
}

static bool OpensDatabase(const wchar_t *password)
{
   wchar_t errorText[DBDRV_MAX_ERROR_TEXT] = L"";
   db_handle_t *hdb = DBConnect(g_dbDriver, g_szDbServer, g_szDbName, g_szDbLogin, password, g_szDbSchema, errorText);
   if (hdb == nullptr)
   {
      ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"Database password refused: cannot connect to database with it (%ls)", errorText);
      return false;
   }
   DBDisconnect(hdb);
   return true;
}

uint32_t SupplyDatabasePassword(const wchar_t *storedPassword)
{
   std::lock_guard<std::mutex> guard(s_lock);
   if (s_state != PasswordHandOver::WAITING)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"Database password refused: the server is not waiting for it");
      return RCC_ACCESS_DENIED;
   }
   wchar_t stored[countof(g_szDbPassword)];
   wchar_t password[countof(g_szDbPassword)];
   wcslcpy(stored, storedPassword, countof(stored));
   DecryptPasswordW(g_szDbLogin, stored, password, countof(password));
   explicit_bzero(stored, sizeof(stored));
   bool opens = OpensDatabase(password);
   if (opens)
      wcslcpy(g_szDbPassword, password, countof(g_szDbPassword));
   explicit_bzero(password, sizeof(password));
   if (!opens)
      return RCC_ACCESS_DENIED;
   s_state = PasswordHandOver::RECEIVED;
   s_received.notify_all();
   return RCC_SUCCESS;
}
