// The RADIUS client's entry points: logins and password checks with failover between the
// primary and the secondary server, and the answer to a pending Access-Challenge.
#include "ovcore-security-radius.h"
#include "radius-exchange.h"

#include <ovlog.h>
#include <ovunicode.h>

#include <openssl/crypto.h>

#include <cstdio>
#include <cstring>

// Turns wide-character logins into calls of DoRadiusAuth, and its results into log lines and an
// answer for the caller. RadiusAuth and RadiusCheckPassword go through AuthWithFailover, which
// tries at most two servers. A challenge that RadiusAuth hands out is finished by
// RadiusChallengeResponse, which returns to the server noted in the RADIUSChallengeData and does
// not fail over.
#define DEBUG_TAG L"radius"

// Which server each caller tries first; flipped by failover and kept, so
// that the server that answered last is asked first next time.
static bool s_loginUsesSecondary = false;
// Separate from the login flag, so a failover on one path does not move the other.
static bool s_passwordCheckUsesSecondary = false;

// A UTF-8 copy of at most 255 bytes, wiped when it goes.
class Utf8Text
{
 public:
   // A null text is treated as an empty one.
   explicit Utf8Text(const wchar_t *text) { wchar_to_utf8((text != nullptr) ? text : L"", -1, m_text, sizeof(m_text)); }
   ~Utf8Text() { OPENSSL_cleanse(m_text, sizeof(m_text)); }
   // Copying is barred so that no second object holds the password.
   Utf8Text(const Utf8Text &) = delete;
   Utf8Text &operator=(const Utf8Text &) = delete;
   const char *get() const { return m_text; }

 private:
   char m_text[256];
};

// True only when the server gave no answer or could not be asked. A reject or a bad reply stands,
// so a wrong password is not tried again on the other server.
static bool CallsForFailover(int result)
{
   return (result == RADIUS_RESULT_NO_SERVER) || (result == RADIUS_RESULT_NO_ADDRESS) || (result == RADIUS_RESULT_TIMEOUT);
}

// useSecondary is read as the server to try first and left at the server tried last. The flip
// stays even when the second server fails too: starting from false with both down, it ends as
// true, and the next call begins with the secondary.
static int AuthWithFailover(const wchar_t *login, const wchar_t *password, bool *useSecondary, char *serverName,
                            RADIUSChallengeData *challenge)
{
   Utf8Text loginText(login);
   Utf8Text passwordText(password);
   int result = DoRadiusAuth(loginText.get(), passwordText.get(), *useSecondary, serverName, nullptr, 0, challenge);
   ovlog_debug_tag(DEBUG_TAG, 4, L"DoRadiusAuth returned %d for user %ls", result, login);
   if (!CallsForFailover(result))
      return result;
   *useSecondary = !*useSecondary;
   ovlog_debug_tag(DEBUG_TAG, 3, L"Unable to use %ls RADIUS server, switching to %ls", *useSecondary ? L"primary" : L"secondary",
                   *useSecondary ? L"secondary" : L"primary");
   result = DoRadiusAuth(loginText.get(), passwordText.get(), *useSecondary, serverName, nullptr, 0, challenge);
   ovlog_debug_tag(DEBUG_TAG, 4, L"DoRadiusAuth returned %d for user %ls", result, login);
   return result;
}

// The last branch takes every result but accept and timeout, an unresolved name included; the
// number in the debug log tells them apart.
static void ReportResult(int result, const wchar_t *login, const char *serverName)
{
   if (result == RADIUS_RESULT_ACCEPT)
      ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"User %ls was successfully authenticated by RADIUS server %hs", login, serverName);
   else if (result == RADIUS_RESULT_TIMEOUT)
      ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Authentication request for user %ls timed out using RADIUS server %hs", login, serverName);
   else
      ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Authentication request for user %ls was rejected by RADIUS server %hs", login, serverName);
}

int RadiusAuth(const wchar_t *login, const wchar_t *password, RADIUSChallengeData *challenge)
{
   char serverName[256];
   // A local copy, because the server that was finally used is also needed for the challenge
   // below.
   bool useSecondary = s_loginUsesSecondary;
   int result = AuthWithFailover(login, password, &useSecondary, serverName, challenge);
   s_loginUsesSecondary = useSecondary;
   if (result != RADIUS_RESULT_CHALLENGE)
   {
      ReportResult(result, login, serverName);
      return result;
   }
   // Without a structure to keep State in, the dialogue cannot go on, so the challenge becomes a
   // reject.
   if (challenge == nullptr)
   {
      ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG,
                      L"RADIUS Access-Challenge received for user %ls from server %hs but caller cannot complete challenge-response, "
                      L"denying access (fail-closed)",
                      login, serverName);
      return RADIUS_RESULT_REJECT;
   }
   snprintf(challenge->server, sizeof(challenge->server), "%s", serverName);
   // State has meaning only for the server that issued it, so the answer must go back to the same
   // one.
   challenge->useSecondary = useSecondary;
   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"RADIUS Access-Challenge received for user %ls from server %hs (reply-message: \"%hs\")", login,
                   serverName, challenge->replyMessage);
   return RADIUS_RESULT_CHALLENGE;
}

bool RadiusCheckPassword(const wchar_t *login, const wchar_t *password)
{
   char serverName[256];
   bool useSecondary = s_passwordCheckUsesSecondary;
   int result = AuthWithFailover(login, password, &useSecondary, serverName, nullptr);
   s_passwordCheckUsesSecondary = useSecondary;
   ReportResult(result, login, serverName);
   // A challenge counts as failure too, since this path has nowhere to keep its State.
   return result == RADIUS_RESULT_ACCEPT;
}

int RadiusChallengeResponse(const wchar_t *login, const wchar_t *response, RADIUSChallengeData *challenge)
{
   // An answer without State could not be linked to its challenge and would look like a fresh
   // login, so it is refused before anything is sent.
   if ((challenge == nullptr) || (challenge->stateLength == 0))
   {
      ovlog_debug_tag(DEBUG_TAG, 3, L"RadiusChallengeResponse: missing State attribute, denying access (fail-closed)");
      return RADIUS_RESULT_REJECT;
   }
   Utf8Text loginText(login);
   Utf8Text responseText(response);
   ovlog_debug_tag(DEBUG_TAG, 4, L"Sending RADIUS challenge response for user %ls to server %hs", login, challenge->server);
   char serverName[256];
   // The user's answer takes the password's place and goes out by the configured method. The last
   // argument is null because a further challenge is not followed but turned into a reject below.
   int result = DoRadiusAuth(loginText.get(), responseText.get(), challenge->useSecondary, serverName, challenge->state,
                             challenge->stateLength, nullptr);
   switch (result)
   {
      case RADIUS_RESULT_ACCEPT:
         ovlog_debug_tag(DEBUG_TAG, 3, L"User %ls RADIUS challenge-response accepted by server %hs", login, serverName);
         return RADIUS_RESULT_ACCEPT;
      case RADIUS_RESULT_CHALLENGE:
         ovlog_debug_tag(DEBUG_TAG, 3, L"Nested RADIUS Access-Challenge received for user %ls, denying access (fail-closed)", login);
         return RADIUS_RESULT_REJECT;
      case RADIUS_RESULT_TIMEOUT:
         ovlog_debug_tag(DEBUG_TAG, 3, L"User %ls RADIUS challenge-response timed out using server %hs", login, serverName);
         return RADIUS_RESULT_TIMEOUT;
      // Results such as RADIUS_RESULT_NO_ADDRESS or RADIUS_RESULT_BAD_REPLY are passed on
      // unchanged, so the caller can tell them from a plain reject.
      default:
         ovlog_debug_tag(DEBUG_TAG, 3, L"User %ls RADIUS challenge-response rejected by server %hs", login, serverName);
         return result;
   }
}
