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
#include <ovconfig.h>
#include <ovsrv-nc.h>
#include <ovtypes.h>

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
