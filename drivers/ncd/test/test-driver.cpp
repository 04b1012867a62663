// A notification driver for the server's tests and benchmarks. Its
// configuration (section of the driver name) says what send answers:
//   Result=0|-1|N   delivered, failed, or retry after N seconds (default 0)
//   Healthy=yes|no  what the health check answers (default yes)
//   Record=yes|no   keep every call for TestNcdCalls (default yes)
//   Store=yes|no    count the deliveries in the storage entry "sent"
// A factory given "Refuse=yes" returns no driver.
//
// The calls of every instance in the library are kept as lines
// "channel|recipient|subject|body|markdown" in call order.
//
// The library also creates chat bot drivers, addressed by the tests through
// their configuration's Key: "Start=no" refuses the start, Healthy is the
// health check's first answer, "Buttons=no" refuses questions with choices.
// Their calls are kept as lines "key|start", "key|stop",
// "key|send|recipient|text|markdown flag" and
// "key|choices|recipient|text|option,option,...|question id"; the tests
// play the service's side through TestChatBotMessage and TestChatBotChoice.
#include <ovconfig.h>
#include <ovsrv-nc.h>
#include <ovtypes.h>

#include <ovstrlist.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#define TEST_NCD_WIDEN2(x) L##x
#define TEST_NCD_WIDEN(x) TEST_NCD_WIDEN2(x)
#define TEST_NCD_WNAME TEST_NCD_WIDEN(TEST_NCD_NAME)

#ifndef TEST_NCD_API_VERSION
#define TEST_NCD_API_VERSION NCD_API_VERSION
#endif
#ifndef TEST_NCD_NEED_SUBJECT
#define TEST_NCD_NEED_SUBJECT true
#define TEST_NCD_NEED_RECIPIENT true
#endif

namespace
{
std::mutex s_lock;
std::vector<std::string> s_calls;

std::string Text(const char *s)
{
   return (s != nullptr) ? s : "(null)";
}

std::string Utf8(const wchar_t *s)
{
   std::string out;
   for (; s != nullptr && *s != 0; s++)
      out.push_back((*s < 0x80) ? static_cast<char>(*s) : '?');
   return out;
}

class TestDriver : public NCDriver
{
   int m_result;
   bool m_healthy;
   bool m_record;
   bool m_store;
   int m_sent = 0;
   NCDriverStorageManager *m_storage;

 public:
   TestDriver(Config *config, NCDriverStorageManager *storage)
       : m_result(config->getValueAsInt(L"/" TEST_NCD_WNAME L"/Result", 0)),
         m_healthy(config->getValueAsBoolean(L"/" TEST_NCD_WNAME L"/Healthy", true)),
         m_record(config->getValueAsBoolean(L"/" TEST_NCD_WNAME L"/Record", true)),
         m_store(config->getValueAsBoolean(L"/" TEST_NCD_WNAME L"/Store", false)), m_storage(storage)
   {
   }

   int send(const NCMessage &message) override
   {
      if (m_record)
      {
         std::lock_guard<std::mutex> guard(s_lock);
         s_calls.push_back(Utf8(message.channelName) + "|" + Text(message.recipient) + "|" + Text(message.subject) + "|" +
                           Text(message.body) + "|" + Text(message.markdownBody));
      }
      if (m_store)
         m_storage->set("sent", std::to_string(++m_sent).c_str());
      return m_result;
   }

   bool checkHealth() override { return m_healthy; }
};

std::vector<std::string> s_chatCalls;

void RecordChat(const std::string &line)
{
   std::lock_guard<std::mutex> guard(s_lock);
   s_chatCalls.push_back(line);
}

class TestChatBotDriver;
// Held across every sink call, so that a stopped driver is never called
// back after stop returns.
std::mutex s_sinkLock;
std::map<std::string, TestChatBotDriver *> s_chatBots;

class TestChatBotDriver : public ChatBotDriver
{
   std::string m_key;
   bool m_start;
   bool m_buttons;
   bool m_healthy;

 public:
   ChatBotMessageSink *m_sink = nullptr;

   explicit TestChatBotDriver(Config *config)
       : m_key(Utf8(config->getValue(L"/" TEST_NCD_WNAME L"/Key", L""))),
         m_start(config->getValueAsBoolean(L"/" TEST_NCD_WNAME L"/Start", true)),
         m_buttons(config->getValueAsBoolean(L"/" TEST_NCD_WNAME L"/Buttons", true)),
         m_healthy(config->getValueAsBoolean(L"/" TEST_NCD_WNAME L"/Healthy", true))
   {
   }

   bool setMessageSink(ChatBotMessageSink *sink) override
   {
      RecordChat(m_key + "|start");
      if (!m_start)
         return false;
      std::lock_guard<std::mutex> guard(s_sinkLock);
      m_sink = sink;
      s_chatBots[m_key] = this;
      return true;
   }

   void stop() override
   {
      RecordChat(m_key + "|stop");
      std::lock_guard<std::mutex> guard(s_sinkLock);
      auto it = s_chatBots.find(m_key);
      if ((it != s_chatBots.end()) && (it->second == this))
         s_chatBots.erase(it);
   }

   bool sendMessage(const char *recipient, const char *text, bool isMarkdown, const GeoLocation &) override
   {
      RecordChat(m_key + "|send|" + Text(recipient) + "|" + Text(text) + "|" + (isMarkdown ? "1" : "0"));
      return true;
   }

   bool sendMessageWithChoices(const char *recipient, const char *text, const StringList *options, uint64_t questionId) override
   {
      if (!m_buttons)
         return false;
      std::string list;
      for (int i = 0; i < options->size(); i++)
         list += (i > 0 ? "," : "") + Utf8(options->get(i));
      RecordChat(m_key + "|choices|" + Text(recipient) + "|" + Text(text) + "|" + list + "|" + std::to_string(questionId));
      return true;
   }

   bool checkHealth() override
   {
      std::lock_guard<std::mutex> guard(s_lock);
      return m_healthy;
   }

   void setHealthy(bool healthy)
   {
      std::lock_guard<std::mutex> guard(s_lock);
      m_healthy = healthy;
   }
};

#ifndef TEST_NCD_NO_TEMPLATE
const NCConfigurationTemplate s_template = {TEST_NCD_NEED_SUBJECT, TEST_NCD_NEED_RECIPIENT};
#endif
} // namespace

NCD_EXPORT const int32_t NcdAPIVersion = TEST_NCD_API_VERSION;
NCD_EXPORT const char *NcdName = TEST_NCD_NAME;

NCD_EXPORT NCDriver *NcdCreateInstance(Config *config, NCDriverStorageManager *storage)
{
   if (config->getValueAsBoolean(L"/" TEST_NCD_WNAME L"/Refuse", false))
      return nullptr;
   return new TestDriver(config, storage);
}

#ifndef TEST_NCD_NO_TEMPLATE_ENTRY
NCD_EXPORT const NCConfigurationTemplate *NcdGetConfigurationTemplate()
{
#ifdef TEST_NCD_NO_TEMPLATE
   return nullptr;
#else
   return &s_template;
#endif
}
#endif

NCD_EXPORT void TestNcdCalls(std::vector<std::string> *calls)
{
   std::lock_guard<std::mutex> guard(s_lock);
   *calls = s_calls;
}

NCD_EXPORT void TestNcdClearCalls()
{
   std::lock_guard<std::mutex> guard(s_lock);
   s_calls.clear();
}

NCD_EXPORT ChatBotDriver *NcdCreateChatBotInstance(Config *config, NCDriverStorageManager *)
{
   if (config->getValueAsBoolean(L"/" TEST_NCD_WNAME L"/Refuse", false))
      return nullptr;
   return new TestChatBotDriver(config);
}

NCD_EXPORT void TestChatBotCalls(std::vector<std::string> *calls)
{
   std::lock_guard<std::mutex> guard(s_lock);
   *calls = s_chatCalls;
}

NCD_EXPORT void TestChatBotClearCalls()
{
   std::lock_guard<std::mutex> guard(s_lock);
   s_chatCalls.clear();
}

namespace
{
// Calls action with the running driver of the key; false when there is none.
template <typename F> bool WithRunningBot(const char *key, F action)
{
   std::lock_guard<std::mutex> guard(s_sinkLock);
   auto it = s_chatBots.find(key);
   if (it == s_chatBots.end())
      return false;
   action(*it->second);
   return true;
}
} // namespace

// False when no running driver has the key; peerName may be null.
NCD_EXPORT bool TestChatBotMessage(const char *key, const char *peerId, const char *peerName, const char *text)
{
   return WithRunningBot(key, [&](TestChatBotDriver &bot) { bot.m_sink->onMessage(peerId, peerName, text); });
}

NCD_EXPORT bool TestChatBotChoice(const char *key, const char *peerId, uint64_t questionId, int option)
{
   return WithRunningBot(key, [&](TestChatBotDriver &bot) { bot.m_sink->onChoiceResponse(peerId, questionId, option); });
}

NCD_EXPORT bool TestChatBotSetHealthy(const char *key, bool healthy)
{
   return WithRunningBot(key, [&](TestChatBotDriver &bot) { bot.setHealthy(healthy); });
}
