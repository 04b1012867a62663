// The ntopng tests' stand-in, connector and clock.
#include "ntopng-fixture.h"

#include "ntopng.h"

#include <ovcore-kernel-module-descriptor.h>
#include <ovcore-business.h>
#include <ovcore-kernel-modules.h>
#include <ovcurl.h>
#include <ovunicode-string.h>

#include <atomic>
#include <cstdarg>

extern "C" bool OVM_Register(OVMODULE *module);

PythonPeer *NtopngTest::s_peer = nullptr;
TrafficConnectorInterface *NtopngTest::s_connector = nullptr;

namespace
{
// Time stands still unless advance is called. It is atomic because a test may read the cache from
// a second thread.
std::atomic<time_t> s_now{1800000000};

time_t TestNow()
{
   return s_now.load();
}
} // namespace

void NtopngTest::SetUpTestSuite()
{
   if (s_peer != nullptr)
      return;
   s_peer = new PythonPeer(NTOPNG_PEER_SCRIPT, {PEER_TOKEN});
   ASSERT_TRUE(s_peer->started());
   OVMODULE module{};
   ASSERT_TRUE(OVM_Register(&module));
   g_moduleList.add(module);
   // Must follow the add to g_moduleList, because the connector looked up next is registered from
   // the module's descriptor.
   InitTrafficConnectors();
   s_connector = FindTrafficConnector(L"NTOPNG");
   ASSERT_NE(s_connector, nullptr);
   SetNtopngClock(TestNow);
}

void NtopngTest::SetUp()
{
   ASSERT_NE(s_connector, nullptr);
   script("{}");
   // Each test starts on a clock no cached value is fresh for.
   advance(100000);
   json_t *records = s_peer->records();
   m_recordsBefore = json_array_size(records);
   json_decref(records);
}

void NtopngTest::TearDown()
{
   for (json_t *document : m_credentials)
      json_decref(document);
}

void NtopngTest::advance(time_t seconds)
{
   s_now += seconds;
}

json_t *NtopngTest::credentials(const char *extraFormat, ...)
{
   va_list args;
   va_start(args, extraFormat);
   json_t *document = json_vpack_ex(nullptr, 0, extraFormat, args);
   va_end(args);
   // Filled in only when the caller gave none, which lets a test pass a wrong token or another
   // url.
   if (json_object_get(document, "url") == nullptr)
      json_object_set_new(document, "url", json_string(("http://127.0.0.1:" + std::to_string(s_peer->number("port"))).c_str()));
   if (json_object_get(document, "token") == nullptr)
      json_object_set_new(document, "token", json_string(PEER_TOKEN));
   // The fixture keeps the reference and releases it in TearDown, so callers must not decref the
   // document.
   m_credentials.push_back(document);
   return document;
}

std::vector<std::string> NtopngTest::requests(const std::string &prefix) const
{
   std::vector<std::string> paths = s_peer->paths();
   std::vector<std::string> result;
   for (size_t i = m_recordsBefore; i < paths.size(); i++)
      if (paths[i].compare(0, prefix.size(), prefix) == 0)
         result.push_back(paths[i]);
   return result;
}

void NtopngTest::script(const char *format, ...)
{
   va_list args;
   va_start(args, format);
   json_t *document = json_vpack_ex(nullptr, 0, format, args);
   va_end(args);
   ASSERT_NE(document, nullptr) << format;
   EXPECT_TRUE(s_peer->script(document));
   json_decref(document);
}

std::string Text(const wchar_t *text)
{
   return WideToUTF8(text);
}
