// The XMPP driver: its configuration, creation and end, the sending side of
// the hand-over to the connection thread, the delivery the connection thread
// does for it, and the library's entry points.
#include "xmpp-driver.h"

#include "ncd-library.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovsecret.h>
#include <ovstring.h>
#include <ovtypes.h>
#include <ovunicode.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace
{
// Turns the configuration into a running driver and carries messages from sender threads to the
// connection thread. createInstance checks the settings, copies them into the object and starts
// the thread. sendText puts a request into the pending slot and sleeps until the connection
// thread, in handOverPendingRequest or finishPendingRequest, has emptied the slot, stored a result
// and woken it. deliver does the libstrophe part of that on the connection thread, which stop must
// end before the object goes.
const NCConfigurationTemplate s_template = {false, true};

Mutex s_initializationLock;
bool s_initialized = false;

void InitializeLibrary()
{
   // Drivers may be created at the same time; the lock makes a second one wait until
   // xmpp_initialize has finished.
   LockGuard guard(s_initializationLock);
   if (!s_initialized)
   {
      xmpp_initialize();
      s_initialized = true;
   }
}

bool ParseTlsMode(const wchar_t *text, XmppTlsMode *mode)
{
   if (wcscasecmp(text, L"STARTTLS") == 0)
      *mode = XmppTlsMode::StartTls;
   else if (wcscasecmp(text, L"TLS") == 0)
      *mode = XmppTlsMode::Tls;
   else if (wcscasecmp(text, L"NONE") == 0)
      *mode = XmppTlsMode::None;
   else
      return false;
   return true;
}

// XML 1.0 allows no other control characters, and a stanza holding one (or
// bytes that are not UTF-8) makes the server close the stream: the message
// would break the session on every retry. Invalid bytes become U+FFFD.
std::string XmlSafeText(const char *text)
{
   wchar_t *wide = WideStringFromUTF8String(text);
   std::wstring allowed;
   for (const wchar_t *c = wide; *c != 0; c++)
   {
      // The characters "a", 0x01, "b" come out as "ab", while tab, line feed and carriage return
      // stay. The gap after 0xD7FF leaves out the surrogates, and U+FFFD, put in for bad bytes,
      // just passes as the end of its range.
      uint32_t u = static_cast<uint32_t>(*c);
      if (u == 0x09 || u == 0x0A || u == 0x0D || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD) ||
          (u >= 0x10000 && u <= 0x10FFFF))
         allowed.push_back(*c);
   }
   MemFree(wide);
   char *utf8 = UTF8StringFromWideString(allowed.c_str());
   std::string result(utf8);
   MemFree(utf8);
   return result;
}

NCDriver *CreateNotificationDriver(Config *config)
{
   return XmppDriver::createInstance(config);
}
} // namespace

XmppDriver *XmppDriver::createInstance(Config *config)
{
   char login[2047] = "";
   char password[256] = "";
   char server[1023] = "";
   uint16_t port = 0;
   wchar_t tlsModeText[16] = L"STARTTLS";
   bool verifyPeer = true;
   char caFile[260] = "";
   OV_CFG_TEMPLATE rows[] = {{L"Login", CT_UTF8_STRING, sizeof(login), 0, login, nullptr},
                             {L"Password", CT_UTF8_STRING, sizeof(password), 0, password, nullptr},
                             {L"Server", CT_UTF8_STRING, sizeof(server), 0, server, nullptr},
                             {L"Port", CT_WORD, 0, 0, &port, nullptr},
                             {L"TLSMode", CT_STRING, 16, 0, tlsModeText, nullptr},
                             {L"VerifyPeer", CT_BOOLEAN, 0, 0, &verifyPeer, nullptr},
                             {L"CAFile", CT_MB_STRING, sizeof(caFile), 0, caFile, nullptr},
                             {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr}};
   if (!config->parseTemplate(L"XMPP", rows))
   {
      ovlog_write_tag(OVLOG_ERROR, XMPP_DEBUG_TAG, L"Cannot parse driver configuration");
      return nullptr;
   }
   if (login[0] == 0)
   {
      ovlog_write_tag(OVLOG_ERROR, XMPP_DEBUG_TAG, L"Login is not configured");
      return nullptr;
   }
   // Decrypted in place, with the login as configured, before a server name is added to it below.
   if (password[0] != 0)
      DecryptPasswordA(login, password, password, sizeof(password));

   // Held by a unique_ptr so that the refusals below destroy it; its destructor then finds no
   // thread to join.
   auto driver = std::unique_ptr<XmppDriver>(new XmppDriver());
   if (strchr(login, '@') == nullptr)
   {
      if (server[0] == 0)
      {
         ovlog_write_tag(OVLOG_ERROR, XMPP_DEBUG_TAG, L"Login \"%hs\" is not a full JID and Server is not configured", login);
         return nullptr;
      }
      if (strlen(login) + strlen(server) >= 2046)
      {
         ovlog_write_tag(OVLOG_ERROR, XMPP_DEBUG_TAG, L"Login name too long");
         return nullptr;
      }
      std::string jid = std::string(login) + "@" + server;
      snprintf(driver->m_login, sizeof(driver->m_login), "%s", jid.c_str());
   }
   else
   {
      snprintf(driver->m_login, sizeof(driver->m_login), "%s", login);
   }
   if (!ParseTlsMode(tlsModeText, &driver->m_tlsMode))
   {
      ovlog_write_tag(OVLOG_ERROR, XMPP_DEBUG_TAG, L"Invalid TLS mode \"%ls\" (valid values are STARTTLS, TLS, NONE)", tlsModeText);
      return nullptr;
   }
   if (driver->m_tlsMode == XmppTlsMode::None)
      ovlog_write_tag(OVLOG_WARNING, XMPP_DEBUG_TAG, L"TLS is disabled, credentials and messages will be sent in plain text");

   snprintf(driver->m_password, sizeof(driver->m_password), "%s", password);
   memset(password, 0, sizeof(password));
   snprintf(driver->m_server, sizeof(driver->m_server), "%s", server);
   // Port 0 means not configured and gives 5223 when TLS starts with the connection, 5222 for
   // STARTTLS and for no TLS.
   driver->m_port = (port != 0) ? port : (driver->m_tlsMode == XmppTlsMode::Tls) ? 5223 : 5222;
   driver->m_verifyPeer = verifyPeer;
   snprintf(driver->m_caFile, sizeof(driver->m_caFile), "%s", caFile);
   ovlog_debug_tag(XMPP_DEBUG_TAG, 3, L"XMPP driver initialized: login=%hs server=%hs port=%u tlsMode=%ls verifyPeer=%hs", driver->m_login,
                   (server[0] != 0) ? server : "(SRV lookup)", static_cast<unsigned>(driver->m_port), tlsModeText,
                   verifyPeer ? "true" : "false");

   InitializeLibrary();
   // Set before the thread exists, so that a message sent right after creation waits for the first
   // session instead of being turned away.
   driver->m_state = XmppSessionState::Connecting;
   XmppDriver *started = driver.release();
   started->m_thread = std::thread(&XmppDriver::connectionManager, started);
   return started;
}

XmppDriver::~XmppDriver()
{
   // The connection thread works on the members, the password among them, so it has to end before
   // they are cleared and destroyed.
   stop();
   memset(m_password, 0, sizeof(m_password));
}

void XmppDriver::stop()
{
   // The flag goes first, so that the thread finds it set when the condition wakes it from a
   // pause. A repeated call is harmless, as the thread is no longer joinable. The connection
   // thread itself, and so a sink's onMessage, must not call this: a thread cannot join itself.
   m_stop = true;
   m_wakeup.set();
   if (m_thread.joinable())
      m_thread.join();
}

int XmppDriver::send(const NCMessage &message)
{
   return sendText(message.recipient != nullptr ? message.recipient : "", message.body != nullptr ? message.body : "");
}

int XmppDriver::sendText(const char *recipient, const char *text)
{
   // Only Disconnected refuses at once; while Connecting, the request is queued in the hope of a
   // session within the 60 seconds. The caller must not be the connection thread, which would wait
   // for work only it can do.
   if (m_state == XmppSessionState::Disconnected)
   {
      ovlog_debug_tag(XMPP_DEBUG_TAG, 5, L"XMPP session is not available, message to %hs will be retried", recipient);
      return XMPP_RETRY_DELAY;
   }
   auto request = std::make_shared<SendRequest>(XmlSafeText(recipient), XmlSafeText(text));
   {
      LockGuard guard(m_requestLock);
      m_pendingRequest = request;
   }
   if (request->done.wait(60000))
      return request->result;
   {
      // Withdraws the request only if the slot still holds it, since another sender may have put
      // in its own. If the connection thread has already taken it, the shared pointer keeps it
      // alive there until it is finished.
      LockGuard guard(m_requestLock);
      if (m_pendingRequest == request)
         m_pendingRequest.reset();
   }
   ovlog_debug_tag(XMPP_DEBUG_TAG, 4, L"Timeout waiting for XMPP session, message to %hs will be retried", recipient);
   return XMPP_RETRY_DELAY;
}

void XmppDriver::finishPendingRequest(int result)
{
   std::shared_ptr<SendRequest> request;
   {
      LockGuard guard(m_requestLock);
      // Emptying the slot under the lock means that a request is taken once, either here or in
      // handOverPendingRequest.
      request.swap(m_pendingRequest);
   }
   if (request == nullptr)
      return;
   // Stored before done is set, because the sender reads it as soon as it wakes.
   request->result = result;
   request->done.set();
}

// While the session is still being set up the request waits for it.
void XmppDriver::handOverPendingRequest()
{
   if (m_state == XmppSessionState::Connecting)
      return;
   std::shared_ptr<SendRequest> request;
   {
      LockGuard guard(m_requestLock);
      request.swap(m_pendingRequest);
   }
   if (request == nullptr)
      return;
   // Delivery can take some ten seconds and runs without the lock, so other senders can use the
   // slot meanwhile.
   request->result = (m_state == XmppSessionState::Connected) ? deliver(*request) : XMPP_RETRY_DELAY;
   request->done.set();
}

int XmppDriver::deliver(const SendRequest &request)
{
   char *id = xmpp_uuid_gen(m_context);
   xmpp_stanza_t *message = xmpp_message_new(m_context, "chat", request.recipient.c_str(), id);
   if (id != nullptr)
      xmpp_free(m_context, id);
   xmpp_message_set_body(message, request.text.c_str());
   xmpp_send(m_connection, message);
   xmpp_stanza_release(message);

   // xmpp_send only queues, so the event loop is run until the queue is empty or 10 seconds pass,
   // well below the sender's 60. Incoming stanzas are handled here too: the sink can be called in
   // the middle of a delivery.
   auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(10000);
   while ((m_state == XmppSessionState::Connected) && (xmpp_conn_send_queue_len(m_connection) > 0) &&
          (std::chrono::steady_clock::now() < deadline))
      xmpp_run_once(m_context, 50);

   // Tested before the queue length, as an empty queue is no success once the session is lost.
   if (m_state != XmppSessionState::Connected)
   {
      ovlog_debug_tag(XMPP_DEBUG_TAG, 4, L"XMPP session lost while sending message to %hs, message will be retried",
                      request.recipient.c_str());
      return XMPP_RETRY_DELAY;
   }
   if (xmpp_conn_send_queue_len(m_connection) > 0)
   {
      ovlog_debug_tag(XMPP_DEBUG_TAG, 4, L"Timeout writing message to %hs into XMPP stream, message will be retried",
                      request.recipient.c_str());
      return XMPP_RETRY_DELAY;
   }
   ovlog_debug_tag(XMPP_DEBUG_TAG, 6, L"Message sent to %hs", request.recipient.c_str());
   // Zero says that the message has left the local queue, not that the recipient has received it.
   return 0;
}

NCD_DEFINE_LIBRARY("XMPP", &s_template, CreateNotificationDriver)
