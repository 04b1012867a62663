// Login and logout over the web API. A login turns a user name and password,
// and where the user has them a second factor, into a bearer token; between
// its two steps it waits as a pending request that can be answered once.
// Logins and their failures are audited and slowed by the same back-off as
// logins on the client port, keyed by the address that connected; an
// attempt it refuses is answered 429 at once, with Retry-After.
#include "webapi-builtin-routes.h"

#include "ovcore-security-2fa.h"
#include "ovcore-security-audit.h"
#include "ovcore-security-auth.h"
#include "ovcore-security-login-backoff.h"
#include "ovcore-security-tokens.h"
#include "ovcore-security-users.h"
#include "ovcore-sessions-webapi.h"

#include <ovhash.h>
#include <ovinetaddr.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovrcc.h>
#include <ovtext.h>
#include <ovunicode.h>
#include <ovuuid.h>

#include <jansson.h>
#include <microhttpd.h>

#include <atomic>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

// Turns a login request into a bearer token in one or two HTTP calls, and revokes the token on
// logout. PostLogin picks the step by the presence of requestId. LoginFirstStep checks the
// password and then either completes the login or has it stored in s_pendingLogins under a fresh
// id; LoginSecondStep takes that entry out and validates the answer to its challenge. Both steps
// end in CompleteLogin, which issues the token, and both ask the back-off before they check a
// secret. Request handlers and the expiry sweep share the map under s_pendingLoginsLock.
#define DEBUG_TAG L"restapi"

namespace
{
constexpr uint32_t WEB_TOKEN_VALIDITY = 14400;
// Counted in seconds, like the time() values it is compared with. With the clock at 1000 the
// sweep's limit is 940: a request created at 939 is dropped, one created at 940 stays for a later
// run.
constexpr time_t PENDING_LOGIN_LIFETIME = 60;
constexpr size_t CLIENT_INFO_SIZE = 256;

// A login whose password was accepted and whose challenge still waits for an answer.
// StorePendingLogin fills it by position, so the order of the fields must match the initialiser
// there.
struct LoginRequest
{
   uint32_t userId;
   uint32_t graceLogins;
   uint64_t systemRights;
   bool changePassword;
   bool intruderLockout;
   bool closeOtherSessions;
   time_t creationTime;
   std::unique_ptr<TwoFactorAuthenticationToken> challenge;
   // For the audit records and the back-off of the second step.
   wchar_t loginName[64];
};

// The outcome of the password step, which the second step carries over.
struct WebAuthentication
{
   // Stays at this value when AuthenticateUser fails without setting it; the audit record of the
   // failure then carries it as the user.
   uint32_t userId = 0xFFFFFFFF;
   uint32_t graceLogins = 0;
   uint64_t systemRights = 0;
   bool changePassword = false;
   bool intruderLockout = false;
   bool closeOtherSessions = false;
};

Mutex s_pendingLoginsLock;
// Owns its requests until TakePendingLogin unlinks them. Touch it with s_pendingLoginsLock held.
HashMap<uuid, LoginRequest> s_pendingLogins(Ownership::True);
// Null stands for the system clock. Creation times and the expiry sweep both go through
// WebLoginNow, so they cannot end up on different clocks.
std::atomic<time_t (*)()> s_webLoginClock{nullptr};

time_t WebLoginNow()
{
   // Read once into a local, so that the null test and the call use the same pointer even if
   // SetWebLoginClock runs between them.
   time_t (*clock)() = s_webLoginClock;
   return (clock != nullptr) ? clock() : time(nullptr);
}

// Hands the request over to the caller, who must free it, or gives null for an unknown id. Lookup
// and removal happen under one lock, so of two simultaneous answers to a challenge one gets the
// request and the other gets null.
LoginRequest *TakePendingLogin(const uuid &id)
{
   LockGuard guard(s_pendingLoginsLock);
   return s_pendingLogins.unlink(id);
}

// Who the login is about, as its audit records and the back-off see it.
struct LoginOrigin
{
   InetAddress address;
   wchar_t loginName[64] = L"";
   wchar_t clientInfo[CLIENT_INFO_SIZE] = L"";
   const wchar_t *workstation = nullptr;
};

// Built anew in each step, because the second step may arrive over another connection. Without a
// client address the address stays default-constructed, and without a User-Agent header the client
// info stays empty; neither stops the login.
LoginOrigin OriginOf(Context *context, const wchar_t *loginName)
{
   LoginOrigin origin;
   const MHD_ConnectionInfo *info = (context->getConnection() != nullptr)
                                        ? MHD_get_connection_info(context->getConnection(), MHD_CONNECTION_INFO_CLIENT_ADDRESS)
                                        : nullptr;
   if ((info != nullptr) && (info->client_addr != nullptr))
      origin.address = InetAddress::createFromSockaddr(info->client_addr);
   wcslcpy(origin.loginName, loginName, 64);
   const char *userAgent = context->getRequestHeader(MHD_HTTP_HEADER_USER_AGENT);
   if (userAgent != nullptr)
   {
      utf8_to_wchar(userAgent, -1, origin.clientInfo, CLIENT_INFO_SIZE);
      // Ends the text even if a long header filled the buffer: at most 255 characters of it are
      // kept.
      origin.clientInfo[CLIENT_INFO_SIZE - 1] = 0;
   }
   origin.workstation = context->getWorkstation();
   return origin;
}

// Writes one record for the failure and a second one if the account was locked out. The HTTP
// answer is left to the caller.
void AuditFailure(const LoginOrigin &origin, uint32_t userId, uint32_t rcc, bool intruderLockout)
{
   WriteAuditLog(L"SECURITY", false, userId, origin.workstation, 0, 0, L"User \"%ls\" login failed with error code %u (client info: %ls)",
                 origin.loginName, rcc, origin.clientInfo);
   if (intruderLockout)
      WriteAuditLog(L"SECURITY", false, userId, origin.workstation, 0, 0,
                    L"User account \"%ls\" temporary disabled due to excess count of failed authentication attempts", origin.loginName);
}

// Takes over the caller's reference to body, which must not be used afterwards. It returns the
// status so that a caller can set the body and leave in one statement.
int Answer(Context *context, json_t *body, int status)
{
   context->setJsonResponse(body);
   json_decref(body);
   return status;
}

// While the key backs off its attempts are answered at once and checked by
// nothing, so that they hold no worker; the answer says when to come back.
int RetryLater(Context *context, uint32_t waitMs)
{
   ovlog_debug_tag(DEBUG_TAG, 4, L"Login refused for %u more milliseconds after failed attempts", waitMs);
   // Rounds up, so that a client which waits the stated time does not come back too early: 1 ms
   // gives 1 second, 1000 ms gives 1, and 1001 ms gives 2.
   uint32_t seconds = (waitMs + 999) / 1000;
   context->setResponseHeader(L"Retry-After", String::format(L"%u", seconds).cstr());
   // A person who now types the right password must learn that it is not
   // even checked.
   char reason[160];
   snprintf(reason, sizeof(reason),
            "Too many failed logins from this address: every login, the right password included, is refused for %u more seconds", seconds);
   json_t *body = json_object();
   json_object_set_new(body, "reason", json_string(reason));
   return Answer(context, body, 429);
}

// Sends the code as a number for programs and as text for people. The status is 403 whatever the
// code, so a client has to read errorCode to tell the cases apart.
int ErrorCodeAnswer(Context *context, uint32_t rcc)
{
   json_t *body = json_object();
   json_object_set_new(body, "errorCode", json_integer(rcc));
   json_object_set_new(body, "reason", json_string_w(ResultCodeToText(rcc)));
   return Answer(context, body, 403);
}

json_t *LoginReply(const char *tokenText, const WebAuthentication &auth)
{
   json_t *body = json_object();
   json_object_set_new(body, "token", json_string(tokenText));
   json_object_set_new(body, "userId", json_integer(auth.userId));
   std::wstring fullName = GetUserFullName(auth.userId);
   json_object_set_new(body, "fullName", fullName.empty() ? json_null() : json_string_w(fullName.c_str()));
   // Integers in jansson are signed, hence the cast; the bits of the mask are kept as they are.
   json_object_set_new(body, "systemAccessRights", json_integer(static_cast<json_int_t>(auth.systemRights)));
   json_object_set_new(body, "changePassword", json_boolean(auth.changePassword));
   json_object_set_new(body, "graceLogins", json_integer(auth.graceLogins));
   return body;
}

// Fills the 201 answer; extra, when given, is merged into it.
int CompleteLogin(Context *context, const LoginOrigin &origin, WebAuthentication auth, json_t *extra = nullptr)
{
   if (auth.changePassword)
   {
      // Comes before the token is issued, so that a failure here ends the login without one. The
      // call gets the address of graceLogins in the local copy of auth, and the reply is built
      // from that copy afterwards.
      uint32_t rcc = SpendGraceLogin(auth.userId, &auth.graceLogins);
      if (rcc != RCC_SUCCESS)
      {
         ovlog_debug_tag(DEBUG_TAG, 4, L"Cannot spend grace login for user [%u] (error code %u)", auth.userId, rcc);
         AuditFailure(origin, auth.userId, rcc, false);
         return ErrorCodeAnswer(context, rcc);
      }
   }

   std::shared_ptr<AuthenticationTokenDescriptor> token =
       IssueAuthenticationToken(auth.userId, WEB_TOKEN_VALIDITY, TOKEN_TYPE_EPHEMERAL, L"Web access token", 0);
   if (token == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"Cannot issue web access token for user [%u]", auth.userId);
      AuditFailure(origin, auth.userId, RCC_INTERNAL_ERROR, false);
      return Answer(context, json_object(), 500);
   }

   char text[AUTH_TOKEN_TEXT_SIZE];
   // json_string copies the text into body, so the reply survives the wiping of the buffer and of
   // the descriptor's token. The wiping has to stay below this line, as the text is made from that
   // token.
   json_t *body = LoginReply(token->token.toStringA(text), auth);
   // From here on the server knows the token only by its hash.
   explicit_bzero(text, sizeof(text));
   token->token.length = AUTH_TOKEN_SIZE;
   explicit_bzero(token->token.value, sizeof(token->token.value));
   // A key of extra replaces an equal one in the reply. The caller keeps its own reference to
   // extra.
   if (extra != nullptr)
      json_object_update(body, extra);
   WriteAuditLog(L"SECURITY", true, auth.userId, origin.workstation, 0, 0, L"User \"%ls\" logged in (language: %ls; client info: %ls)",
                 origin.loginName, L"", origin.clientInfo);
   return Answer(context, body, 201);
}

void StorePendingLogin(const uuid &id, const LoginOrigin &origin, const WebAuthentication &auth,
                       std::unique_ptr<TwoFactorAuthenticationToken> challenge)
{
   // Built before the lock is taken, which keeps the allocation out of the locked section. The
   // empty last initialiser zeroes loginName, which is then copied in.
   LoginRequest *request = new LoginRequest{auth.userId,         auth.graceLogins,     auth.systemRights,
                                            auth.changePassword, auth.intruderLockout, auth.closeOtherSessions,
                                            WebLoginNow(),       std::move(challenge), {}};
   wcslcpy(request->loginName, origin.loginName, 64);
   LockGuard guard(s_pendingLoginsLock);
   s_pendingLogins.set(id, request);
}

int IssueChallenge(Context *context, const LoginOrigin &origin, const WebAuthentication &auth, const wchar_t *method)
{
   std::unique_ptr<TwoFactorAuthenticationToken> challenge = Prepare2FAChallenge(method, auth.userId);
   if (challenge == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"Cannot prepare two-factor authentication challenge for method \"%ls\"", method);
      return Answer(context, json_object(), 500);
   }

   uuid id = uuid::generate();
   wchar_t idText[64];
   id.toString(idText);
   const wchar_t *challengeText = (challenge->getChallenge() != nullptr) ? challenge->getChallenge() : L"";
   // The header has the form "2FA method=id+challenge", with the same id that the body carries as
   // requestId. A challenge without text leaves nothing after the plus sign.
   std::wstring header = std::wstring(L"2FA ") + method + L"=" + idText + L"+" + challengeText;
   context->setResponseHeader(L"WWW-Authenticate", header.c_str());

   json_t *body = json_object();
   json_object_set_new(body, "requestId", json_string_w(idText));
   json_object_set_new(body, "method", json_string_w(method));
   json_object_set_new(body, "challenge", json_string_w(challengeText));
   json_object_set_new(body, "qrLabel", (challenge->getQRText() != nullptr) ? json_string_w(challenge->getQRText()) : json_null());
   // Must follow the last use of challenge and challengeText: the move empties the pointer, and
   // once stored, the request can be taken and freed by another thread. It must also precede the
   // answer, or a quick client could reply to an id that is not in the map yet.
   StorePendingLogin(id, origin, auth, std::move(challenge));
   return Answer(context, body, 401);
}

// Runs after the password was accepted. A client that named one of the user's methods gets its
// challenge at once. Otherwise the methods are listed and nothing is stored, so the client has to
// send user name and password again, together with a method.
int AskForSecondFactor(Context *context, json_t *document, const LoginOrigin &origin, const WebAuthentication &auth,
                       const std::vector<std::wstring> &methods)
{
   ovlog_debug_tag(DEBUG_TAG, 4, L"Two-factor authentication is required (%d methods available)", static_cast<int>(methods.size()));
   const char *chosen = json_string_value(json_object_get(document, "method"));
   if (chosen != nullptr)
   {
      wchar_t method[128];
      utf8_to_wchar(chosen, -1, method, 128);
      method[127] = 0;
      for (const std::wstring &m : methods)
      {
         if (m == method)
            return IssueChallenge(context, origin, auth, method);
      }
   }

   // For the methods A and B the header becomes "2FA A,B", and the body carries the same names as
   // an array.
   std::wstring header = L"2FA ";
   json_t *names = json_array();
   for (size_t i = 0; i < methods.size(); i++)
   {
      header += ((i > 0) ? L"," : L"") + methods[i];
      json_array_append_new(names, json_string_w(methods[i].c_str()));
   }
   context->setResponseHeader(L"WWW-Authenticate", header.c_str());
   json_t *body = json_object();
   json_object_set_new(body, "methods", names);
   return Answer(context, body, 401);
}

int LoginWithGraceForUnconfigured2FA(Context *context, const LoginOrigin &origin, const WebAuthentication &auth)
{
   // Tested before anything is spent: with a count of 0 the login is audited and refused, and no
   // token is issued.
   if (Get2FAGraceLogins(auth.userId) < 1)
   {
      ovlog_debug_tag(DEBUG_TAG, 4,
                      L"Two-factor authentication enforcement active, no 2FA configured, and no grace logins remaining - denying login");
      AuditFailure(origin, auth.userId, RCC_2FA_NOT_CONFIGURED, false);
      return ErrorCodeAnswer(context, RCC_2FA_NOT_CONFIGURED);
   }
   Decrease2FAGraceLogins(auth.userId);
   // Read back after the decrease instead of being computed, so that the reply gives the count as
   // it is now kept.
   uint32_t left = Get2FAGraceLogins(auth.userId);
   ovlog_debug_tag(DEBUG_TAG, 4, L"Two-factor authentication enforcement active but not configured, allowing grace login (%d remaining)",
                   static_cast<int>(left));
   json_t *extra = json_object();
   json_object_set_new(extra, "twoFASetupRequired", json_true());
   json_object_set_new(extra, "twoFAGraceLogins", json_integer(left));
   int status = CompleteLogin(context, origin, auth, extra);
   // CompleteLogin merges extra without taking it over, so the reference is released here whether
   // the login succeeded or not.
   json_decref(extra);
   return status;
}

int LoginFirstStep(Context *context, json_t *document)
{
   const char *userName = json_string_value(json_object_get(document, "username"));
   if (userName == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"User name missing in login request");
      // A bare 400. The document did parse, so ExplainUnparsableBody finds no JSON error to add to
      // it.
      return 400;
   }
   const char *password = json_string_value(json_object_get(document, "password"));
   if (password == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"Password missing in login request");
      return 400;
   }

   wchar_t loginName[64];
   utf8_to_wchar(userName, -1, loginName, 64);
   loginName[63] = 0;
   LoginOrigin origin = OriginOf(context, loginName);
   // Asked before AuthenticateUser, so that a refused attempt does not get its password checked. 0
   // lets the attempt through; another value is the wait in milliseconds.
   uint32_t wait = AdmitLoginAttempt(origin.address, loginName);
   if (wait > 0)
      return RetryLater(context, wait);

   WebAuthentication auth;
   uint32_t rcc = AuthenticateUser(loginName, password, 0, nullptr, nullptr, &auth.userId, &auth.systemRights, &auth.changePassword,
                                   &auth.intruderLockout, &auth.closeOtherSessions, false, &auth.graceLogins, nullptr);
   if (rcc != RCC_SUCCESS)
   {
      AuditFailure(origin, auth.userId, rcc, auth.intruderLockout);
      return ErrorCodeAnswer(context, rcc);
   }
   // A right password counts as a success for this key even if a second factor is still to come,
   // since that step is held back under a key of its own.
   RecordLoginSuccess(origin.address, loginName);

   std::optional<std::vector<std::wstring>> methods = GetUserConfigured2FAMethods(auth.userId);
   // No value and an empty list are treated alike: there is no method to ask for, and enforcement
   // decides what happens next.
   if (methods.has_value() && !methods->empty())
      return AskForSecondFactor(context, document, origin, auth, *methods);
   if (Is2FAEnforcedForUser(auth.userId))
      return LoginWithGraceForUnconfigured2FA(context, origin, auth);
   ovlog_debug_tag(DEBUG_TAG, 4, L"Two-factor authentication is not required (not configured)");
   return CompleteLogin(context, origin, auth);
}

// The pending request is consumed whatever the answer, so that each
// challenge can be answered once.
int LoginSecondStep(Context *context, json_t *document)
{
   ovlog_debug_tag(DEBUG_TAG, 6, L"Processing as 2FA response");
   const char *idText = json_string_value(json_object_get(document, "requestId"));
   // A requestId that is not a string, such as the number 5, becomes the null id. Stored ids come
   // from uuid::generate, so the lookup finds nothing and the answer is 403.
   uuid id = (idText != nullptr) ? uuid::parseA(idText) : uuid::NULL_UUID;
   std::unique_ptr<LoginRequest> request(TakePendingLogin(id));
   if (request == nullptr)
   {
      char text[64];
      ovlog_debug_tag(DEBUG_TAG, 6, L"Invalid pending login request ID %hs", id.toStringA(text));
      return 403;
   }

   const char *responseText = json_string_value(json_object_get(document, "response"));
   if (responseText == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"Two-factor authentication user response is missing");
      return Answer(context, json_object(), 400);
   }

   LoginOrigin origin = OriginOf(context, request->loginName);
   // Wrong answers are held back under a name derived from the login name. The success that the
   // password step recorded under the plain name therefore does not clear them.
   std::wstring backoffName = SecondFactorBackoffName(request->loginName);
   uint32_t wait = AdmitLoginAttempt(origin.address, backoffName.c_str());
   if (wait > 0)
      return RetryLater(context, wait);

   wchar_t response[1024];
   utf8_to_wchar(responseText, -1, response, 1024);
   response[1023] = 0;
   bool accepted = Validate2FAResponse(request->challenge.get(), response, request->userId, nullptr);
   // Wiped before the result is looked at, so that neither outcome leaves the answer in this
   // buffer.
   explicit_bzero(response, sizeof(response));
   if (!accepted)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"Two-factor authentication user response validation failed");
      AuditFailure(origin, request->userId, RCC_2FA_FAILED, false);
      return Answer(context, json_object(), 403);
   }
   ovlog_debug_tag(DEBUG_TAG, 6, L"Two-factor authentication user response validation successful");
   RecordLoginSuccess(origin.address, backoffName.c_str());
   WebAuthentication auth;
   auth.userId = request->userId;
   auth.graceLogins = request->graceLogins;
   auth.systemRights = request->systemRights;
   auth.changePassword = request->changePassword;
   return CompleteLogin(context, origin, auth);
}
} // namespace

// A body with a requestId, even a JSON null, is taken as an answer to a challenge; without one it
// starts a login. A missing document gives 400 without a body, which lets ExplainUnparsableBody
// add where the JSON broke off.
int PostLogin(Context *context)
{
   json_t *document = context->getRequestDocument();
   if (document == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"Empty login request");
      return 400;
   }
   return (json_object_get(document, "requestId") != nullptr) ? LoginSecondStep(context, document) : LoginFirstStep(context, document);
}

// Revokes the token that the context carries from admission, not one named in the body. There is
// nothing to send back, hence 204.
int PostLogout(Context *context)
{
   RevokeAuthenticationToken(context->getAuthenticationToken());
   return 204;
}

// Works in two passes: it copies the expired ids under the lock, then removes them one by one.
// TakePendingLogin takes the same lock and changes the map, so it cannot be called from inside the
// loop over that map.
void CheckPendingLoginRequests(const std::shared_ptr<ScheduledTaskParameters> &)
{
   time_t limit = WebLoginNow() - PENDING_LOGIN_LIFETIME;
   std::vector<uuid> expired;
   {
      LockGuard guard(s_pendingLoginsLock);
      for (const HashMapPair<uuid, LoginRequest> &entry : s_pendingLogins)
      {
         if (entry.value->creationTime < limit)
            expired.push_back(*entry.key);
      }
   }
   for (const uuid &id : expired)
   {
      std::unique_ptr<LoginRequest> request(TakePendingLogin(id));
      // The request was answered between the two passes and belongs to the second step by now.
      if (request == nullptr)
         continue;
      char text[64];
      ovlog_debug_tag(DEBUG_TAG, 5, L"Login request \"%hs\" has expired", id.toStringA(text));
   }
}

// Passing null goes back to the system clock.
void SetWebLoginClock(time_t (*clock)())
{
   s_webLoginClock = clock;
}
