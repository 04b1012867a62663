// The database password typed in by an operator at start-up. The window in
// which it is accepted is exactly the start-up's wait: before it nothing
// would read the password, after it the server is connected and a new
// password would either be ignored or replace a working one.
#include "ovcore-config.h"
#include "ovcore-localadmin.h"

#include <ovlog.h>
#include <ovrcc.h>
#include <ovsecret.h>
#include <ovtext.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

#define DEBUG_TAG L"localadmin"

enum class PasswordHandOver
{
   NOT_EXPECTED,
   WAITING,
   RECEIVED
};

static std::mutex s_lock;
static std::condition_variable s_received;
static PasswordHandOver s_state = PasswordHandOver::NOT_EXPECTED;

void WaitForDatabasePassword()
{
   std::unique_lock<std::mutex> guard(s_lock);
   if (s_state == PasswordHandOver::RECEIVED)
      return;
   s_state = PasswordHandOver::WAITING;
   s_received.wait(guard, [] { return s_state == PasswordHandOver::RECEIVED; });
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
   wcslcpy(stored, storedPassword, countof(stored));
   DecryptPasswordW(g_szDbLogin, stored, g_szDbPassword, countof(g_szDbPassword));
   explicit_bzero(stored, sizeof(stored));
   s_state = PasswordHandOver::RECEIVED;
   s_received.notify_all();
   return RCC_SUCCESS;
}
