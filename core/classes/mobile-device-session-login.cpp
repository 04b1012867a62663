// What a mobile device session serves before login: server information, the
// encryption set-up and the login itself, with its audit records and the
// back-off of failed logins by connecting address and name that client
// sessions have too.
#include "ovcore-kernel-server-key.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-classes-lookups.h"
#include "ovcore-classes-mobiledevice.h"
#include "ovcore-classes-mobilesession.h"
#include "ovcore-kernel-dblock.h"
#include "ovcore-security-auth.h"
#include "ovcore-security-login-backoff.h"
#include "ovcore-security-passwords.h"
#include "ovcore-security.h"

#include <ovcp-codes.h>
#include <ovcp-crypto.h>
#include <ovcp-fields.h>
#include <ovcp-receiver.h>
#include <ovcp.h>
#include <ovrcc.h>
#include <ovsrvflags.h>
#include <ovversion.h>

#include <cstdarg>
#include <cstring>

// Takes a session from its first request to an authenticated user bound to a device object.
// sendServerInfo hands out the challenge, setupEncryption and takeSessionKey together install the
// session key from two threads, and login then runs its checks in turn: credentials, system right,
// device and, for an expired password, a grace login. A password login needs the encryption set up
// first; a certificate login needs the current challenge instead. In this code only completeLogin
// marks the session as authenticated.
static const uint32_t SESSION_KEY_WAIT_MS = 30000;
static const int KEY_EXCHANGE_PROTOCOL_VERSION = 5;

#define AUTH_TYPE_PASSWORD 0
#define AUTH_TYPE_CERTIFICATE 1

void MobileDeviceSession::sendServerInfo(uint32_t requestId)
{
   // A new challenge replaces the one sent before, so a signature made over an earlier server
   // information answer no longer matches.
   drawChallenge();
   OVCPMessage response(CMD_REQUEST_COMPLETED, requestId);
   response.setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
   response.setField(VID_SERVER_VERSION, ORVANE_VERSION_STRING);
   response.setField(VID_SERVER_ID, g_serverId);
   response.setField(VID_PROTOCOL_VERSION, static_cast<uint32_t>(1));
   response.setField(VID_CHALLENGE, m_challenge, sizeof(m_challenge));
   sendMessage(response);
}

// Must not run on the reader thread: it blocks until takeSessionKey, which runs there, signals
// m_keyArrived or 30000 ms have passed.
void MobileDeviceSession::setupEncryption(const OVCPMessage &request)
{
   // The result the client gets if no answer comes before the wait ends.
   m_encryptionResult = RCC_TIMEOUT;
   // Reset before the key request goes out; done later, it could wipe out the signal of a quick
   // answer and let the wait run its full time.
   m_keyArrived.reset();
   m_encryptionRequestId = request.getId();
   OVCPMessage keyRequest;
   keyRequest.setId(request.getId());
   PrepareKeyRequestMsg(&keyRequest, g_serverKey, request.getFieldAsUInt16(VID_USE_X509_KEY_FORMAT) != 0);
   sendMessage(keyRequest);
   m_keyArrived.wait(SESSION_KEY_WAIT_MS);
   m_encryptionRequestId = 0;
   sendResult(request.getId(), m_encryptionResult);
}

// On the reader thread: the answer is read in plain, so the receiver may
// expect encrypted frames only from the next message on.
void MobileDeviceSession::takeSessionKey(const OVCPMessage &msg)
{
   std::shared_ptr<OVCPEncryptionContext> context;
   m_encryptionResult = SetupEncryptionContext(&msg, &context, nullptr, g_serverKey, KEY_EXCHANGE_PROTOCOL_VERSION);
   if (m_encryptionResult == OVCP_KEY_EXCHANGE_SUCCESS)
   {
      LockGuard guard(m_sendLock);
      m_encryptionContext = context;
      m_cipher = context->getCipher();
      m_receiver->setEncryptionContext(context);
   }
   m_encryptionRequestId = 0;
   // Signalled last, since setupEncryption reads m_encryptionResult as soon as it wakes.
   m_keyArrived.set();
}

void MobileDeviceSession::auditLogin(bool success, const wchar_t *format, ...)
{
   wchar_t text[1024];
   va_list args;
   va_start(args, format);
   vswprintf(text, 1024, format, args);
   va_end(args);
   // The finished text goes through %ls because it can hold names and client info from the
   // request, whose percent signs would otherwise be taken as a format.
   WriteAuditLog(L"SECURITY", success, m_userId, m_addressText, static_cast<uint32_t>(m_id), 0, L"%ls", text);
}

uint32_t MobileDeviceSession::authenticate(const OVCPMessage &request, const wchar_t *loginName, UserAuthentication *result)
{
   // Checked before any credentials, so a held back attempt is refused even with the right
   // password.
   uint32_t wait = AdmitLoginAttempt(m_address, loginName);
   if (wait > 0)
   {
      debugPrintf(4, L"Login refused for %u more milliseconds after failed attempts", wait);
      return RCC_ACCESS_DENIED;
   }
   uint32_t rcc;
   switch (request.getFieldAsUInt16(VID_AUTH_TYPE))
   {
   case AUTH_TYPE_PASSWORD:
      rcc = authenticateByPassword(request, loginName, result);
      break;
   case AUTH_TYPE_CERTIFICATE:
      rcc = authenticateByCertificate(request, loginName, result);
      break;
   default:
      rcc = RCC_AUTH_METHOD_UNSUPPORTED;
      break;
   }
   // Recorded for correct credentials alone, before login checks the system right and the device.
   if (rcc == RCC_SUCCESS)
      RecordLoginSuccess(m_address, loginName);
   return rcc;
}

// A password only travels inside an encrypted session: in plain it would be
// readable by anyone on the path.
uint32_t MobileDeviceSession::authenticateByPassword(const OVCPMessage &request, const wchar_t *loginName, UserAuthentication *result)
{
   // A negative cipher means that the session is not encrypted; the password field is then not
   // even read.
   if (getCipher() < 0)
      return RCC_ACCESS_DENIED;
   char password[PASSWORD_FIELD_BUFFER_SIZE];
   request.getFieldAsUtf8String(VID_PASSWORD, password, sizeof(password));
   uint32_t rcc = AuthenticateUser(loginName, password, result);
   // A plain memset on a buffer not read again could be dropped by the compiler, leaving the
   // password on the stack.
   explicit_bzero(password, sizeof(password));
   return rcc;
}

// The signature covers the challenge, which is drawn anew after every
// attempt, so that a captured signature cannot be played back.
uint32_t MobileDeviceSession::authenticateByCertificate(const OVCPMessage &request, const wchar_t *loginName, UserAuthentication *result)
{
   uint32_t rcc = WithLoginCertificate(request,
                                       [this, loginName, result](X509 *certificate, const uint8_t *signature, size_t signatureLength)
                                       { return AuthenticateUser(loginName, signature, signatureLength, certificate, m_challenge, result); });
   drawChallenge();
   return rcc;
}

// Both refusals give the client the same RCC_ACCESS_DENIED, so it cannot tell an unknown device
// from a missing right; the debug log and the audit record can.
uint32_t MobileDeviceSession::findDevice(const OVCPMessage &request, const wchar_t *loginName, uint32_t userId)
{
   wchar_t deviceId[64];
   request.getFieldAsString(VID_DEVICE_ID, deviceId, 64);
   std::shared_ptr<MobileDevice> device = FindMobileDeviceByDeviceID(deviceId);
   if (device == nullptr)
   {
      debugPrintf(3, L"Mobile device object with device ID \"%ls\" not found", deviceId);
      auditLogin(false, L"Mobile device login as user \"%ls\" failed - mobile device object not found (client info: %ls)", loginName,
                 m_clientInfo);
      return RCC_ACCESS_DENIED;
   }
   if (!device->checkAccessRights(userId, ACCESS_PUSH_DATA))
   {
      debugPrintf(3, L"User \"%ls\" does not have push data access right on mobile device object with device ID \"%ls\"", loginName,
                  deviceId);
      auditLogin(false,
                 L"Mobile device login as user \"%ls\" failed - user does not have push data access right on mobile device object (client "
                 L"info: %ls)",
                 loginName, m_clientInfo);
      return RCC_ACCESS_DENIED;
   }
   // Can be set on a session that then fails its grace login, so m_authenticated is the test for a
   // finished login.
   m_deviceObjectId = device->getId();
   return RCC_SUCCESS;
}

void MobileDeviceSession::completeLogin(const wchar_t *loginName, const UserAuthentication &user, OVCPMessage *response)
{
   // Set before auditLogin below, which writes m_userId into the record.
   m_userId = user.userId;
   m_authenticated = true;
   swprintf(m_loginName, 256, L"%ls@%ls", loginName, m_addressText);
   response->setField(VID_USER_SYS_RIGHTS, user.systemRights);
   response->setField(VID_USER_ID, user.userId);
   response->setField(VID_LOGIN_USER_STATE, static_cast<int16_t>(user.passwordExpired ? 1 : 0));
   response->setField(VID_DB_CONNECTION_LOST, static_cast<int16_t>(IsServerFlagSet(AF_DB_CONNECTION_LOST) ? 1 : 0));
   response->setField(VID_ZONING_ENABLED, static_cast<int16_t>(IsServerFlagSet(AF_ENABLE_ZONING) ? 1 : 0));
   debugPrintf(3, L"User %ls authenticated as mobile device", loginName);
   auditLogin(true, L"Mobile device logged in as user \"%ls\" (client info: %ls)", loginName, m_clientInfo);
}

void MobileDeviceSession::login(const OVCPMessage &request)
{
   OVCPMessage response(CMD_LOGIN_RESPONSE, request.getId());
   // Read before any check so that the audit records of failed logins carry it.
   if (request.isFieldExist(VID_CLIENT_INFO))
   {
      wchar_t client[32], os[32], library[16];
      request.getFieldAsString(VID_CLIENT_INFO, client, 32);
      request.getFieldAsString(VID_OS_INFO, os, 32);
      request.getFieldAsString(VID_CLIENT_LIBRARY_VERSION, library, 16);
      // At their longest the parts take 31 + 31 + 15 characters plus 13 of fixed text, 90 in all,
      // which fits the 96 with the terminator.
      swprintf(m_clientInfo, 96, L"%ls (%ls; libovcl %ls)", client, os, library);
   }

   uint32_t rcc;
   if (m_authenticated)
   {
      // A second login is refused without touching the user or device of the first.
      rcc = RCC_OUT_OF_STATE_REQUEST;
   }
   else
   {
      wchar_t loginName[64];
      request.getFieldAsString(VID_LOGIN_NAME, loginName, 64);
      UserAuthentication user;
      rcc = authenticate(request, loginName, &user);
      if (rcc != RCC_SUCCESS)
      {
         auditLogin(false, L"Mobile device login as user \"%ls\" failed with error code %d (client info: %ls)", loginName, rcc,
                    m_clientInfo);
         if (user.intruderLockout)
            auditLogin(false, L"User account \"%ls\" temporary disabled due to excess count of failed authentication attempts", loginName);
      }
      else if ((user.systemRights & SYSTEM_ACCESS_MOBILE_DEVICE_LOGIN) == 0)
      {
         // rcc is still RCC_SUCCESS here from the credentials check, and without this the reply
         // would report a login that did not happen.
         rcc = RCC_ACCESS_DENIED;
         auditLogin(false, L"Mobile device login as user \"%ls\" failed - user does not have mobile device login rights (client info: %ls)",
                    loginName, m_clientInfo);
      }
      else if ((rcc = findDevice(request, loginName, user.userId)) == RCC_SUCCESS)
      {
         // Spent last, after the right and the device are confirmed, so a login refused for those
         // costs no grace login; a password that has not expired skips it.
         if (user.passwordExpired && ((rcc = SpendGraceLogin(user.userId)) != RCC_SUCCESS))
            auditLogin(false, L"Mobile device login as user \"%ls\" failed with error code %d (client info: %ls)", loginName, rcc,
                       m_clientInfo);
         else
            completeLogin(loginName, user, &response);
      }
   }
   response.setField(VID_RCC, rcc);
   sendMessage(response);
}
