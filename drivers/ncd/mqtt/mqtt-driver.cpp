// The MQTT driver: each message published with QoS 0 on the topic the recipient names, the
// text as payload, over a connection made for that message. A send answers delivered only
// once the broker accepted the login and the library wrote the message.
#include "ncd-library.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovsecret.h>
#include <ovuuid.h>

#include <mosquitto.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#define MQTT_DEBUG_TAG L"ncd.mqtt"

namespace
{
const NCConfigurationTemplate s_template = {false, true};

// How long a send waits for the broker's answer and for the message to leave.
constexpr auto EXCHANGE_TIMEOUT = std::chrono::seconds(10);

std::atomic<int> s_initializations{0};
std::atomic<bool> s_libraryReady{false};

void InitializeLibrary()
{
   if (s_initializations.fetch_add(1) == 0)
   {
      mosquitto_lib_init();
      s_libraryReady = true;
      return;
   }
   while (!s_libraryReady)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void OnLog(struct mosquitto *, void *, int level, const char *text)
{
   ovlog_debug_tag(MQTT_DEBUG_TAG, (level == MOSQ_LOG_DEBUG) ? 7 : 3, L"MQTT: %hs", text);
}

// What the broker and the library told about the exchange of one send.
struct Exchange
{
   int connectResult = -1; // -1 until the broker answered
   bool published = false;
};

void OnConnect(struct mosquitto *, void *context, int result)
{
   static_cast<Exchange *>(context)->connectResult = result;
}

void OnPublish(struct mosquitto *, void *context, int)
{
   static_cast<Exchange *>(context)->published = true;
}

class MQTTDriver : public NCDriver
{
   char m_hostname[128] = "127.0.0.1";
   uint16_t m_port = 1883;
   char m_login[128] = "";
   char m_password[128] = "";
   char m_clientId[64];
   struct mosquitto *m_client = nullptr;
   Exchange m_exchange;

   bool createClient();
   // Runs the network loop until the condition holds; false on a lost
   // connection or when the time-out passed.
   template <typename Condition> bool runUntil(Condition condition);

 public:
   explicit MQTTDriver(Config *config)
   {
      ovlog_debug_tag(MQTT_DEBUG_TAG, 5, L"Creating new driver instance");
      OV_CFG_TEMPLATE rows[] = {{L"Hostname", CT_UTF8_STRING, sizeof(m_hostname), 0, m_hostname, nullptr},
                                {L"Port", CT_WORD, 0, 0, &m_port, nullptr},
                                {L"Login", CT_UTF8_STRING, sizeof(m_login), 0, m_login, nullptr},
                                {L"Password", CT_UTF8_STRING, sizeof(m_password), 0, m_password, nullptr},
                                {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr}};
      config->parseTemplate(L"MQTT", rows);
      char plain[128];
      DecryptPasswordA(m_login, m_password, plain, sizeof(plain));
      memcpy(m_password, plain, sizeof(plain));
      explicit_bzero(plain, sizeof(plain));
      uuid_t id;
      _uuid_generate(id);
      char idText[64];
      snprintf(m_clientId, sizeof(m_clientId), "orvane/%s", _uuid_to_stringA(id, idText));
   }

   ~MQTTDriver() override
   {
      if (m_client != nullptr)
         mosquitto_destroy(m_client);
   }

   int send(const NCMessage &message) override;
   bool checkHealth() override { return true; }
};

bool MQTTDriver::createClient()
{
   if (m_client != nullptr)
      return true;
   m_client = mosquitto_new(m_clientId, true, &m_exchange);
   if (m_client == nullptr)
      return false;
   mosquitto_threaded_set(m_client, true);
   mosquitto_log_callback_set(m_client, OnLog);
   mosquitto_connect_callback_set(m_client, OnConnect);
   mosquitto_publish_callback_set(m_client, OnPublish);
   if (m_login[0] != 0)
      mosquitto_username_pw_set(m_client, m_login, m_password);
   return true;
}

template <typename Condition> bool MQTTDriver::runUntil(Condition condition)
{
   auto deadline = std::chrono::steady_clock::now() + EXCHANGE_TIMEOUT;
   while (!condition())
   {
      if (std::chrono::steady_clock::now() > deadline)
         return false;
      // A broker that refuses the login answers and then closes: what it
      // answered still counts.
      if (mosquitto_loop(m_client, 100, 1) != MOSQ_ERR_SUCCESS)
         return condition();
   }
   return true;
}

int MQTTDriver::send(const NCMessage &message)
{
   if (!createClient())
      return -1;
   m_exchange = Exchange();
   if (mosquitto_connect(m_client, m_hostname, m_port, 600) != MOSQ_ERR_SUCCESS ||
       !runUntil([this] { return m_exchange.connectResult != -1; }))
   {
      ovlog_debug_tag(MQTT_DEBUG_TAG, 4, L"Unable to connect to MQTT broker at %hs:%d", m_hostname, m_port);
      mosquitto_disconnect(m_client);
      return 30;
   }
   if (m_exchange.connectResult != 0)
   {
      ovlog_debug_tag(MQTT_DEBUG_TAG, 4, L"MQTT broker %hs:%d refused the connection (%hs)", m_hostname, m_port,
                      mosquitto_connack_string(m_exchange.connectResult));
      mosquitto_disconnect(m_client);
      return -1;
   }
   ovlog_debug_tag(MQTT_DEBUG_TAG, 6, L"Connected to MQTT broker %hs:%d as %hs", m_hostname, m_port, (m_login[0] != 0) ? m_login : "anonymous");

   const char *topic = (message.recipient != nullptr) ? message.recipient : "";
   const char *payload = (message.body != nullptr) ? message.body : "";
   int rc = mosquitto_publish(m_client, nullptr, topic, static_cast<int>(strlen(payload)), payload, 0, false);
   int result;
   if (rc != MOSQ_ERR_SUCCESS)
   {
      ovlog_debug_tag(MQTT_DEBUG_TAG, 6, L"Cannot publish message via %hs:%d in topic %hs (libmosquitto error %d)", m_hostname, m_port, topic, rc);
      result = -1;
   }
   else if (!runUntil([this] { return m_exchange.published; }))
   {
      ovlog_debug_tag(MQTT_DEBUG_TAG, 4, L"Message to topic %hs was not written to MQTT broker %hs:%d", topic, m_hostname, m_port);
      result = 30;
   }
   else
   {
      ovlog_debug_tag(MQTT_DEBUG_TAG, 6, L"Successfully published via %hs:%d in topic %hs: \"%hs\"", m_hostname, m_port, topic, payload);
      result = 0;
   }
   mosquitto_disconnect(m_client);
   mosquitto_loop(m_client, 100, 1);
   return result;
}

NCDriver *CreateMQTTDriver(Config *config)
{
   InitializeLibrary();
   return new MQTTDriver(config);
}
} // namespace

NCD_DEFINE_LIBRARY("MQTT", &s_template, CreateMQTTDriver)
