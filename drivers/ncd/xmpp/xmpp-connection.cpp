// The XMPP driver's connection thread: one libstrophe session after another
// with back-off between them, the connection and certificate handlers, and
// libstrophe's log lines passed on without the ones that carry credentials.
#include "xmpp-driver.h"

#include <ovlog.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

namespace
{
// Keeps one libstrophe session at a time going on the driver's own thread. connectionManager owns
// the context and calls runSession in a loop; runSession makes a connection, pumps the event loop
// and returns when m_state is Disconnected or m_stop is set. libstrophe's callbacks run on this
// same thread while it is inside a libstrophe call, and other threads follow the state through
// atomics. Between sessions pauseBeforeReconnect waits and answers queued senders.
constexpr uint32_t FIRST_BACKOFF = 5;
// In seconds, as above. Repeated failures wait 5, 10, 20, 40, 80, 160 and then 300, since twice
// 160 is cut to this limit.
constexpr uint32_t MAX_BACKOFF = 300;

void RealDelayWait(Condition *wakeup, uint32_t milliseconds)
{
   wakeup->wait(milliseconds);
}

// Shared by all drivers in the process. Atomic because connection threads load it on each step of
// a pause while SetXmppDelayWait may store another function.
std::atomic<XmppDelayWait> s_delayWait{RealDelayWait};

// SASL exchanges: at debug level PLAIN's <auth> holds the password in
// Base64 and <response> what is derived from it.
bool CarriesCredentials(const char *message)
{
   return (strstr(message, "<auth") != nullptr) || (strstr(message, "<response") != nullptr);
}

int CertificateFailureHandler(const xmpp_tlscert_t *certificate, const char *const error)
{
   ovlog_write_tag(
       OVLOG_WARNING, XMPP_DEBUG_TAG,
       L"XMPP server certificate verification failed (%hs): subject=\"%hs\" issuer=\"%hs\" validity=\"%hs\" - \"%hs\" sha256=%hs",
       OrNull(error), OrNull(xmpp_tlscert_get_string(certificate, XMPP_CERT_SUBJECT)),
       OrNull(xmpp_tlscert_get_string(certificate, XMPP_CERT_ISSUER)), OrNull(xmpp_tlscert_get_string(certificate, XMPP_CERT_NOTBEFORE)),
       OrNull(xmpp_tlscert_get_string(certificate, XMPP_CERT_NOTAFTER)),
       OrNull(xmpp_tlscert_get_string(certificate, XMPP_CERT_FINGERPRINT_SHA256)));
   // Zero makes libstrophe reject the certificate, so the attempt fails; a nonzero value would
   // accept it in spite of the failed check.
   return 0;
}
} // namespace

void SetXmppDelayWait(XmppDelayWait wait)
{
   s_delayWait = (wait != nullptr) ? wait : RealDelayWait;
}

void XmppDriver::logHandler(void *userdata, xmpp_log_level_t level, const char *area, const char *message)
{
   auto driver = static_cast<XmppDriver *>(userdata);
   // Takes a failed TLS negotiation from libstrophe's own text; runSession ends the session on
   // this flag. 18 is the length of the prefix, so whatever follows is not compared. It is tested
   // before the filter and the level switch so that neither decides whether the failure is
   // noticed.
   if (level == XMPP_LEVEL_DEBUG && strcmp(area, "conn") == 0 && strncmp(message, "Couldn't start TLS", 18) == 0)
      driver->m_tlsFailure = true;
   if (CarriesCredentials(message))
      return;
   switch (level)
   {
   case XMPP_LEVEL_ERROR:
      ovlog_write_tag(OVLOG_WARNING, XMPP_DEBUG_TAG, L"libstrophe [%hs]: %hs", area, message);
      break;
   case XMPP_LEVEL_WARN:
      ovlog_debug_tag(XMPP_DEBUG_TAG, 4, L"libstrophe [%hs]: %hs", area, message);
      break;
   case XMPP_LEVEL_INFO:
      ovlog_debug_tag(XMPP_DEBUG_TAG, 6, L"libstrophe [%hs]: %hs", area, message);
      break;
   default:
      if (ovlog_get_debug_level_tag(XMPP_DEBUG_TAG) >= 9)
         ovlog_debug_tag(XMPP_DEBUG_TAG, 9, L"libstrophe [%hs]: %hs", area, message);
      break;
   }
}

void XmppDriver::connectionManager()
{
   m_context = xmpp_ctx_new(nullptr, &m_logger);
   if (m_context == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, XMPP_DEBUG_TAG, L"Cannot create libstrophe context");
      // createInstance left the state at Connecting, in which sendText queues and waits.
      // Disconnected turns later senders away at once, and the loop answers those that had already
      // passed that test.
      m_state = XmppSessionState::Disconnected;
      while (!m_stop)
      {
         finishPendingRequest(-1);
         m_wakeup.wait(1000);
      }
      return;
   }

   ovlog_debug_tag(XMPP_DEBUG_TAG, 2, L"XMPP connection manager started");
   uint32_t backoff = FIRST_BACKOFF;
   while (!m_stop)
   {
      bool connected = runSession();
      if (m_stop)
         break;
      // A session that got connected resets the back-off: the delay is 5 again and a failure after
      // it waits 10, however far the sequence had got.
      uint32_t delay = connected ? FIRST_BACKOFF : backoff;
      ovlog_debug_tag(XMPP_DEBUG_TAG, 4, L"Next XMPP connection attempt in %u seconds", delay);
      pauseBeforeReconnect(delay);
      backoff = std::min(delay * 2, MAX_BACKOFF);
   }

   // A request still queued would otherwise hold its sender for up to 60 seconds. The context can
   // be freed because runSession has released its connection.
   finishPendingRequest(-1);
   xmpp_ctx_free(m_context);
   m_context = nullptr;
   ovlog_debug_tag(XMPP_DEBUG_TAG, 2, L"XMPP connection manager stopped");
}

// Messages sent meanwhile are not held back for the whole pause.
void XmppDriver::pauseBeforeReconnect(uint32_t seconds)
{
   uint32_t remaining = seconds * 1000;
   while (remaining > 0 && !m_stop)
   {
      // Repeated on each step, as a sender may have read the state before it became Disconnected
      // and filled the slot afterwards.
      finishPendingRequest(XMPP_RETRY_DELAY);
      uint32_t step = std::min(remaining, 1000u);
      s_delayWait.load()(&m_wakeup, step);
      // Counts the time asked for, not the time passed: 5 seconds are five steps of 1000 even if a
      // wait returns early.
      remaining -= step;
   }
}

long XmppDriver::connectionFlags() const
{
   // STARTTLS is made mandatory, so a server that does not offer it fails the connection instead
   // of receiving the login unencrypted.
   long flags = (m_tlsMode == XmppTlsMode::None)  ? XMPP_CONN_FLAG_DISABLE_TLS
                : (m_tlsMode == XmppTlsMode::Tls) ? XMPP_CONN_FLAG_LEGACY_SSL
                                                  : XMPP_CONN_FLAG_MANDATORY_TLS;
   if (!m_verifyPeer)
      flags |= XMPP_CONN_FLAG_TRUST_TLS;
   return flags;
}

// True when the session reached the connected state.
bool XmppDriver::runSession()
{
   m_connection = xmpp_conn_new(m_context);
   if (m_connection == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, XMPP_DEBUG_TAG, L"Cannot create libstrophe connection object");
      return false;
   }
   xmpp_conn_set_jid(m_connection, m_login);
   xmpp_conn_set_pass(m_connection, m_password);
   xmpp_conn_set_flags(m_connection, connectionFlags());
   xmpp_conn_set_certfail_handler(m_connection, CertificateFailureHandler);
   if (m_caFile[0] != 0)
      xmpp_conn_set_cafile(m_connection, m_caFile);
   xmpp_conn_set_sockopt_callback(m_connection, xmpp_sockopt_cb_keepalive);
   // Both flags describe one session. Left over from the previous one, they would reset the
   // back-off wrongly or end this session at once.
   m_connectedInSession = false;
   m_tlsFailure = false;
   m_state = XmppSessionState::Connecting;

   bool useServer = (m_server[0] != 0);
   ovlog_debug_tag(XMPP_DEBUG_TAG, 4, L"Connecting to XMPP server %hs", useServer ? m_server : "(SRV lookup)");
   // A null host with port 0 makes libstrophe look up the SRV records of the JID's domain, so
   // m_port counts only together with m_server.
   int rc = xmpp_connect_client(m_connection, useServer ? m_server : nullptr, useServer ? m_port : 0, connectionHandler, this);
   if (rc != XMPP_EOK)
   {
      ovlog_write_tag(OVLOG_WARNING, XMPP_DEBUG_TAG, L"Cannot initiate connection to XMPP server (libstrophe error %d)", rc);
      m_state = XmppSessionState::Disconnected;
   }
   else
   {
      while (!m_stop && m_state != XmppSessionState::Disconnected)
      {
         handOverPendingRequest();
         // Without traffic this returns after about 100 ms, which bounds how long a queued request
         // or a stop goes unnoticed, as neither interrupts the call.
         xmpp_run_once(m_context, 100);
         if (m_tlsFailure)
         {
            ovlog_write_tag(OVLOG_WARNING, XMPP_DEBUG_TAG, L"Connection to XMPP server failed (TLS negotiation error)");
            // Ends the loop without waiting for a disconnect event. If one still arrives,
            // onDisconnected finds this state and logs nothing more.
            m_state = XmppSessionState::Disconnected;
         }
      }
      if (m_stop && m_state != XmppSessionState::Disconnected && !m_tlsFailure)
         closeSession();
   }

   xmpp_conn_release(m_connection);
   m_connection = nullptr;
   m_state = XmppSessionState::Disconnected;
   return m_connectedInSession;
}

void XmppDriver::closeSession()
{
   ovlog_debug_tag(XMPP_DEBUG_TAG, 4, L"Closing XMPP session");
   xmpp_disconnect(m_connection);
   // xmpp_disconnect only starts the close; the event loop has to run on until onDisconnected
   // changes the state. The three seconds are a cap because stop is waiting to join this thread.
   auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(3000);
   while (m_state != XmppSessionState::Disconnected && std::chrono::steady_clock::now() < deadline)
      xmpp_run_once(m_context, 100);
}

void XmppDriver::connectionHandler(xmpp_conn_t *, xmpp_conn_event_t event, int error, xmpp_stream_error_t *streamError, void *userdata)
{
   auto driver = static_cast<XmppDriver *>(userdata);
   if (event == XMPP_CONN_CONNECT)
      driver->onConnected();
   else if (event != XMPP_CONN_RAW_CONNECT)
      driver->onDisconnected(error, streamError);
}

void XmppDriver::onConnected()
{
   ovlog_write_tag(OVLOG_INFO, XMPP_DEBUG_TAG, L"Connected to XMPP server as %hs", OrNull(xmpp_conn_get_bound_jid(m_connection)));
   // Handlers belong to the connection object, so each session adds them anew. They come before
   // the presence, which makes the account available and lets the server deliver messages.
   xmpp_handler_add(m_connection, iqHandler, nullptr, "iq", nullptr, this);
   xmpp_handler_add(m_connection, messageHandler, nullptr, "message", nullptr, this);
   xmpp_handler_add(m_connection, presenceHandler, nullptr, "presence", nullptr, this);
   xmpp_stanza_t *presence = xmpp_presence_new(m_context);
   xmpp_send(m_connection, presence);
   xmpp_stanza_release(presence);
   m_connectedInSession = true;
   m_state = XmppSessionState::Connected;
}

void XmppDriver::onDisconnected(int error, const xmpp_stream_error_t *streamError)
{
   XmppSessionState previous = m_state;
   if (previous == XmppSessionState::Disconnected)
      return;
   std::string detail;
   if (error != 0)
      detail.append("; error code ").append(std::to_string(error));
   if (streamError != nullptr)
   {
      if (streamError->text != nullptr)
         detail.append("; stream error: ").append(streamError->text);
      else
         detail.append("; stream error type ").append(std::to_string(static_cast<int>(streamError->type)));
   }
   if (m_stop)
      ovlog_debug_tag(XMPP_DEBUG_TAG, 4, L"XMPP session closed%hs", detail.c_str());
   else if (previous == XmppSessionState::Connecting)
      ovlog_write_tag(OVLOG_WARNING, XMPP_DEBUG_TAG, L"Connection to XMPP server failed%hs", detail.c_str());
   else
      ovlog_write_tag(OVLOG_WARNING, XMPP_DEBUG_TAG, L"Disconnected from XMPP server%hs", detail.c_str());
   m_state = XmppSessionState::Disconnected;
}
