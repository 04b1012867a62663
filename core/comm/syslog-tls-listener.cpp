// The syslog TLS listener and its list of sessions. The connection hook only
// prepares the TLS objects and starts the session; the handshake runs on the
// session's thread, so a client that never completes it cannot hold up the
// connections behind it. Finished sessions are reaped at the next
// connection or at the stop.
#include "syslog-tls-session.h"
#include "syslog-tls.h"

#include <ovcore-kernel-config.h>
#include <ovcore-kernel-configvars.h>
#include <ovcore-security.h>

#include <ovlistener.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovthread.h>

#include <openssl/ssl.h>

#include <atomic>
#include <memory>
#include <vector>

// Each accepted socket passes from the listener thread through acceptSession into a
// SyslogTlsSession in s_tlsSessions, which then owns the socket and its TLS objects. The listener
// thread and the thread that stops the service share that list under s_tlsSessionLock. One stop
// flag ends both the accept loop and the sessions' read loops. A stop joins the listener before it
// touches the sessions, so none can be added behind its back.
#define TLS_LISTENER_DEBUG_TAG L"syslog.tls"

static const int SYSLOG_TLS_DEFAULT_PORT = 6514;
static const int SYSLOG_TLS_DEFAULT_MIN_VERSION = 2;
// Each session holds a thread; the cap keeps a flood of connections from
// exhausting them.
static const int SYSLOG_TLS_DEFAULT_MAX_SESSIONS = 256;

// Sessions keep a pointer to this flag, so it has to outlive them all.
static std::atomic<bool> s_tlsStop{false};
static THREAD s_tlsListenerThread = INVALID_THREAD_HANDLE;
static std::atomic<uint16_t> s_tlsListeningPort{0};
static Mutex s_tlsSessionLock;
static std::vector<std::unique_ptr<SyslogTlsSession>> s_tlsSessions;

namespace
{
struct SyslogTlsSettings
{
   uint16_t port;
   int minVersion;
   bool requireClientCertificate;
   size_t maxSessions;
};

class SyslogTlsListener : public StreamSocketListener
{
 public:
   explicit SyslogTlsListener(const SyslogTlsSettings &settings) : StreamSocketListener(settings.port, true, true), m_settings(settings)
   {
      setName(L"SyslogTLS");
      setListenAddress(g_szListenAddress);
   }

 protected:
   bool isStopRequested() override { return s_tlsStop; }
   ConnectionHookResult onNewConnection(SOCKET s, const InetAddress &peer) override
   {
      // False means that no session took the socket, so it is closed here. Once a session has been
      // made, its destructor closes the socket, and a second close could hit a descriptor already
      // reused elsewhere.
      if (!acceptSession(s, peer))
         closesocket(s);
      return ConnectionHookResult::KeepListening;
   }

 private:
   bool acceptSession(SOCKET s, const InetAddress &peer);
   SSL_CTX *createContext(const wchar_t *peerText);

   SyslogTlsSettings m_settings;
};
} // namespace

// The caller holds s_tlsSessionLock. Erasing an entry destroys the session, which joins its
// thread; that wait is short, as the finished flag is set near the end of the thread's work.
static void ReapFinishedTlsSessions()
{
   // Going from the end down, an erase shifts only entries already looked at.
   for (size_t i = s_tlsSessions.size(); i > 0; i--)
   {
      if (s_tlsSessions[i - 1]->isFinished())
         s_tlsSessions.erase(s_tlsSessions.begin() + static_cast<ptrdiff_t>(i - 1));
   }
}

SSL_CTX *SyslogTlsListener::createContext(const wchar_t *peerText)
{
   const SSL_METHOD *method = TLS_method();
   if (method == nullptr)
   {
      ovlog_debug_tag(TLS_LISTENER_DEBUG_TAG, 4, L"Cannot obtain TLS method for syslog connection from %ls", peerText);
      return nullptr;
   }
   SSL_CTX *context = SSL_CTX_new(method);
   if (context == nullptr)
   {
      ovlog_debug_tag(TLS_LISTENER_DEBUG_TAG, 4, L"Cannot create TLS context for syslog connection from %ls", peerText);
      return nullptr;
   }
   SSL_CTX_set_options(context, SSL_OP_NO_SSLv3 | SSL_OP_NO_COMPRESSION);
   int minVersion = m_settings.minVersion;
   // OpenSSL numbers TLS 1.0 to 1.3 consecutively, so the setting is the minor version: 2 gives
   // TLS1_VERSION + 2, which is TLS 1.2.
   if ((minVersion >= 0) && (minVersion <= 3) && (SSL_CTX_set_min_proto_version(context, TLS1_VERSION + minVersion) != 1))
   {
      ovlog_debug_tag(TLS_LISTENER_DEBUG_TAG, 4, L"Cannot set minimal TLS version to 1.%d", minVersion);
      SSL_CTX_free(context);
      return nullptr;
   }
   if (!SetupServerTlsContext(context))
   {
      ovlog_debug_tag(TLS_LISTENER_DEBUG_TAG, 4, L"Cannot configure TLS context for syslog connection from %ls", peerText);
      SSL_CTX_free(context);
      return nullptr;
   }
   return context;
}

bool SyslogTlsListener::acceptSession(SOCKET s, const InetAddress &peer)
{
   String peerText = peer.toString();
   LockGuard guard(s_tlsSessionLock);
   // Reaping comes before the count, so connections that have already ended do not use up the
   // limit.
   ReapFinishedTlsSessions();
   if (s_tlsSessions.size() >= m_settings.maxSessions)
   {
      ovlog_debug_tag(TLS_LISTENER_DEBUG_TAG, 4, L"Dropping syslog TLS connection from %ls: limit of %u sessions reached", peerText.cstr(),
                      static_cast<unsigned>(m_settings.maxSessions));
      return false;
   }
   // Every connection gets a context of its own. Until the session is constructed, each failing
   // step has to free what the steps before it made.
   SSL_CTX *context = createContext(peerText.cstr());
   if (context == nullptr)
      return false;
   SSL *ssl = SSL_new(context);
   if (ssl == nullptr)
   {
      ovlog_debug_tag(TLS_LISTENER_DEBUG_TAG, 4, L"Cannot create TLS session object for syslog connection from %ls", peerText.cstr());
      SSL_CTX_free(context);
      return false;
   }
   SSL_set_accept_state(ssl);
   // OpenSSL does not close a descriptor set this way when the SSL object is freed; closing it
   // stays with the session.
   SSL_set_fd(ssl, s);
   s_tlsSessions.push_back(std::make_unique<SyslogTlsSession>(s, peer, context, ssl, m_settings.requireClientCertificate, &s_tlsStop));
   if (!s_tlsSessions.back()->start())
   {
      // The session owns the socket by now, so destroying it closes the connection.
      ovlog_debug_tag(TLS_LISTENER_DEBUG_TAG, 4, L"Cannot start thread for syslog TLS connection from %ls", peerText.cstr());
      s_tlsSessions.pop_back();
   }
   return true;
}

static SyslogTlsSettings ReadSyslogTlsSettings()
{
   SyslogTlsSettings settings;
   int port = ConfigReadInt(L"Syslog.TLS.ListenPort", SYSLOG_TLS_DEFAULT_PORT);
   // The range is checked before the cast, which would turn 70000 into port 4464; such a value
   // falls back to 6514.
   settings.port = static_cast<uint16_t>(((port >= 1) && (port <= 65535)) ? port : SYSLOG_TLS_DEFAULT_PORT);
   settings.minVersion = ConfigReadInt(L"Syslog.TLS.MinVersion", SYSLOG_TLS_DEFAULT_MIN_VERSION);
   settings.requireClientCertificate = ConfigReadBoolean(L"Syslog.TLS.RequireClientCertificate", false);
   int maxSessions = ConfigReadInt(L"Syslog.TLS.MaxSessions", SYSLOG_TLS_DEFAULT_MAX_SESSIONS);
   // Zero and negative values take the default; cast unchecked, -1 would become a huge limit.
   settings.maxSessions = static_cast<size_t>((maxSessions > 0) ? maxSessions : SYSLOG_TLS_DEFAULT_MAX_SESSIONS);
   return settings;
}

static void SyslogTlsListenerThread()
{
   ThreadSetName("SyslogTlsLsnr");
   if (!IsServerCertificateLoaded())
   {
      ovlog_write_tag(OVLOG_ERROR, TLS_LISTENER_DEBUG_TAG,
                      L"Syslog TLS listener cannot be started because server certificate is not loaded");
      return;
   }
   // The settings are read once, before the listener is built, so a change to them takes effect at
   // the next start.
   SyslogTlsListener listener(ReadSyslogTlsSettings());
   if (!listener.initialize())
      return;
   ovlog_debug_tag(TLS_LISTENER_DEBUG_TAG, 1, L"Syslog TLS listener started on port %u", static_cast<unsigned>(listener.getBoundPort()));
   // Published only after initialize has succeeded and withdrawn before shutdown, so a reader is
   // not given a port that was never bound.
   s_tlsListeningPort = listener.getBoundPort();
   listener.mainLoop();
   s_tlsListeningPort = 0;
   listener.shutdown();
   ovlog_debug_tag(TLS_LISTENER_DEBUG_TAG, 1, L"Syslog TLS listener stopped");
}

void StartSyslogTlsListener()
{
   // Cleared before the thread exists; a flag left over from an earlier stop would end the new
   // listener at once.
   s_tlsStop = false;
   s_tlsListenerThread = ThreadCreateEx(SyslogTlsListenerThread);
}

uint16_t SyslogTlsListeningPort()
{
   return s_tlsListeningPort;
}

void StopSyslogTlsListener()
{
   // The session lock is not held during this join, because the listener may be waiting for it in
   // acceptSession and the two would block each other.
   s_tlsStop = true;
   if (s_tlsListenerThread != INVALID_THREAD_HANDLE)
      ThreadJoin(s_tlsListenerThread);
   s_tlsListenerThread = INVALID_THREAD_HANDLE;
   LockGuard guard(s_tlsSessionLock);
   // All sessions are told to finish before clear joins them one by one, so they wind down side by
   // side and not in turn.
   for (auto &session : s_tlsSessions)
      session->finish();
   s_tlsSessions.clear();
}
