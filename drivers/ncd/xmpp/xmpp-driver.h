// The XMPP driver: chat messages from one account through libstrophe, and the
// chat bot built on it.
//
// One connection thread per driver does all libstrophe work: it keeps a
// session open, reconnecting with back-off, answers version and ping queries,
// accepts presence subscriptions and hands incoming chat messages to the
// sink. Senders never touch libstrophe: they put a SendRequest into the
// single pending slot (guarded by m_requestLock) and wait on the request's own
// condition, which the connection thread sets once the result is final. A
// second sender replaces the first request, whose wait then ends by timeout.
#pragma once

#include <ovsrv-nc.h>

#include <ovmutex.h>

#include <strophe.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>

class Config;

#define XMPP_DEBUG_TAG L"ncd.xmpp"

// Temporary failures ask the server to try again after this many seconds.
constexpr int XMPP_RETRY_DELAY = 30;

// libstrophe's texts, which may be missing, for log lines.
inline const char *OrNull(const char *text)
{
   return (text != nullptr) ? text : "(null)";
}

enum class XmppTlsMode
{
   None = 0,
   StartTls = 1,
   Tls = 2
};

enum class XmppSessionState
{
   Disconnected = 0,
   Connecting = 1,
   Connected = 2
};

struct SendRequest
{
   std::string recipient;
   std::string text;
   std::atomic<int> result{XMPP_RETRY_DELAY};
   Condition done{true}; // set when result is final

   SendRequest(std::string to, std::string body) : recipient(std::move(to)), text(std::move(body)) {}
};

// One step of the pause between connection attempts: waits up to that many
// milliseconds on the driver's wake-up condition, which stopping sets. Tests
// put in a clock of their own so the back-off shows without its time; null
// restores the real wait.
using XmppDelayWait = void (*)(Condition *wakeup, uint32_t milliseconds);
void SetXmppDelayWait(XmppDelayWait wait);

class XmppDriver : public NCDriver
{
 public:
   // Null when the configuration is refused (logged).
   static XmppDriver *createInstance(Config *config);
   ~XmppDriver() override;

   int send(const NCMessage &message) override;
   bool checkHealth() override { return m_state == XmppSessionState::Connected; }

   // 0 delivered, XMPP_RETRY_DELAY to retry, -1 when the connection thread
   // has ended.
   int sendText(const char *recipient, const char *text);
   void setMessageSink(ChatBotMessageSink *sink) { m_sink = sink; }
   // Ends the connection thread; no sink call follows.
   void stop();

 private:
   XmppDriver() = default;

   void connectionManager();
   void pauseBeforeReconnect(uint32_t seconds);
   bool runSession();
   long connectionFlags() const;
   void closeSession();
   void handOverPendingRequest();
   int deliver(const SendRequest &request);
   void finishPendingRequest(int result);
   void onConnected();
   void onDisconnected(int error, const xmpp_stream_error_t *streamError);

   static void logHandler(void *userdata, xmpp_log_level_t level, const char *area, const char *message);
   static void connectionHandler(xmpp_conn_t *connection, xmpp_conn_event_t event, int error, xmpp_stream_error_t *streamError,
                                 void *userdata);
   static int iqHandler(xmpp_conn_t *connection, xmpp_stanza_t *stanza, void *userdata);
   static int messageHandler(xmpp_conn_t *connection, xmpp_stanza_t *stanza, void *userdata);
   static int presenceHandler(xmpp_conn_t *connection, xmpp_stanza_t *stanza, void *userdata);

   char m_login[2048] = ""; // the completed JID
   char m_password[256] = "";
   char m_server[1024] = ""; // empty: the JID domain's SRV records
   uint16_t m_port = 0;
   XmppTlsMode m_tlsMode = XmppTlsMode::StartTls;
   bool m_verifyPeer = true;
   char m_caFile[260] = "";

   xmpp_log_t m_logger = {logHandler, this};
   xmpp_ctx_t *m_context = nullptr;
   xmpp_conn_t *m_connection = nullptr;
   std::atomic<XmppSessionState> m_state{XmppSessionState::Disconnected};
   bool m_connectedInSession = false;
   std::atomic<bool> m_tlsFailure{false};
   std::atomic<bool> m_stop{false};
   std::atomic<ChatBotMessageSink *> m_sink{nullptr};
   Condition m_wakeup{true};
   std::thread m_thread;

   Mutex m_requestLock;
   std::shared_ptr<SendRequest> m_pendingRequest;
};
