// The drivers' proxy list read from a configuration and one request tried through it: once
// directly without proxies, on to the next proxy after a refused connection or a server
// error, and no further after any other answer; an answer beyond the size cap failing its
// request.
#include "ncd-peers.h"

#include "log-capture.h"
#include "ncd-http.h"

#include <ovconfig.h>
#include <ovcurl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace
{
ProxyInfo Proxy(const char *host, int port)
{
   ProxyInfo proxy;
   memset(&proxy, 0, sizeof(proxy));
   snprintf(proxy.hostname, sizeof(proxy.hostname), "%s", host);
   proxy.port = static_cast<uint16_t>(port);
   proxy.type = CURLPROXY_HTTP;
   return proxy;
}

bool LoadConfig(Config *config, const char *text)
{
   return config->loadConfigFromMemory(text, strlen(text), L"Matrix", nullptr, true, false);
}

// The bytes the peer's flood sent before its client went; -1 when it never
// said within the bound.
json_int_t FloodSent(const PeerProcess &peer)
{
   auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
   while (std::chrono::steady_clock::now() < deadline)
   {
      json_t *report = json_load_file((peer.folder() + "/flood.json").c_str(), 0, nullptr);
      if (report != nullptr)
      {
         json_int_t sent = json_integer_value(json_object_get(report, "sent"));
         json_decref(report);
         return sent;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
   }
   return -1;
}
} // namespace

TEST(DriverProxyList, ReadsThePrimaryThenTheFallbacksInOrder)
{
   Config config;
   ASSERT_TRUE(LoadConfig(&config, "Proxy = p1.test\nProxyPort = 3128\nProxyType = SOCKS5h\nProxyUser = u\n"
                                   "[FallbackProxy/second]\nHostname = p2.test\nPort = 8080\n"
                                   "[FallbackProxy/p3.test]\nType = gopher\nPassword = pw\n"));
   LogCapture log(5);
   StructArray<ProxyInfo> proxies;
   ASSERT_TRUE(ReadProxyList(&config, L"Matrix", L"ncd.matrix", L"Unknown proxy type %hs for %hs", &proxies));
   ASSERT_EQ(proxies.size(), 3);
   struct
   {
      const char *host;
      uint16_t port;
      int16_t type;
      const char *user;
      const char *password;
   } expected[] = {{"p1.test", 3128, CURLPROXY_SOCKS5_HOSTNAME, "u", ""},
                   {"p2.test", 8080, CURLPROXY_HTTP, "", ""},
                   {"p3.test", 0, PROXY_TYPE_NOT_SET, "", "pw"}};
   for (int i = 0; i < 3; i++)
   {
      const ProxyInfo *p = proxies.get(i);
      EXPECT_STREQ(p->hostname, expected[i].host);
      EXPECT_EQ(p->port, expected[i].port) << i;
      EXPECT_EQ(p->type, expected[i].type) << i;
      EXPECT_STREQ(p->user, expected[i].user);
      EXPECT_STREQ(p->password, expected[i].password);
   }
   EXPECT_TRUE(log.contains(L"Unknown proxy type gopher for p3.test"));
   EXPECT_TRUE(log.contains(L"Configured 3 proxy(ies)"));

   Config bad;
   ASSERT_TRUE(LoadConfig(&bad, "Proxy = p1.test\nProxyType = ftp\n"));
   StructArray<ProxyInfo> none;
   EXPECT_FALSE(ReadProxyList(&bad, L"Matrix", L"ncd.matrix", L"%hs %hs", &none));
   EXPECT_TRUE(log.contains(L"Unsupported proxy type ftp"));
}

TEST(DriverProxyFailover, TriesEachProxyOnlyAfterATransportFailure)
{
   PeerProcess peer("http-peer.py");
   ASSERT_TRUE(peer.started());
   const int stub = peer.port("http");
   struct
   {
      const char *name;
      std::vector<ProxyInfo> proxies;
      std::string url;
      long status;
      bool transportFailure;
      size_t requests;
   } cases[] = {
       {"direct", {}, "http://127.0.0.1:" + std::to_string(stub) + "/reply/200", 200, false, 1},
       {"direct refused", {}, "http://127.0.0.1:1/reply/200", 0, true, 0},
       {"first refusing", {Proxy("127.0.0.1", 1), Proxy("127.0.0.1", stub), Proxy("127.0.0.1", stub)}, "http://target.invalid/reply/200", 200,
        false, 1},
       {"404 through the first", {Proxy("127.0.0.1", stub), Proxy("127.0.0.1", stub)}, "http://target.invalid/reply/404", 404, false, 1},
       {"502 through both", {Proxy("127.0.0.1", stub), Proxy("127.0.0.1", stub)}, "http://target.invalid/reply/502", 0, true, 2},
   };
   ASSERT_TRUE(InitializeLibCURL());
   for (const auto &c : cases)
   {
      peer.clearRecords();
      StructArray<ProxyInfo> proxies(c.proxies.data(), static_cast<int>(c.proxies.size()));
      ByteStream response(HTTP_RESPONSE_INITIAL_SIZE);
      CURL *handle = CreateHttpHandle("http,https", 10, &response);
      curl_easy_setopt(handle, CURLOPT_URL, c.url.c_str());
      LogCapture log(6);
      FailoverResult result = PerformWithFailover(handle, proxies, &response, L"ncd.test", L"Request failed through %hs");
      curl_easy_cleanup(handle);
      EXPECT_EQ(result.transportFailure, c.transportFailure) << c.name;
      if (!c.transportFailure)
         EXPECT_EQ(result.status, c.status) << c.name;
      EXPECT_EQ(peer.recordCount(), c.requests) << c.name;
      if (c.proxies.empty())
         EXPECT_EQ(log.count(L"Request failed through direct connection"), c.transportFailure ? 1u : 0u) << c.name;
   }
   auto records = peer.records();
   ASSERT_FALSE(records.empty());
   EXPECT_EQ(RecordText(records[0], "path"), "/reply/502");
   FreeRecords(&records);
}

TEST(DriverHttpResponse, AnAnswerBeyondTheCapFailsItsRequestWithoutBeingHeld)
{
   PeerProcess peer("http-peer.py");
   ASSERT_TRUE(peer.started());
   ASSERT_TRUE(InitializeLibCURL());
   const std::string base = "http://127.0.0.1:" + std::to_string(peer.port("http")) + "/flood/";
   struct
   {
      size_t bytes;
      bool taken;
   } cases[] = {{HTTP_MAX_RESPONSE_SIZE, true}, {HTTP_MAX_RESPONSE_SIZE + 1, false}, {64 * HTTP_MAX_RESPONSE_SIZE, false}};
   for (const auto &c : cases)
   {
      std::filesystem::remove(peer.folder() + "/flood.json");
      ByteStream response(HTTP_RESPONSE_INITIAL_SIZE);
      CURL *handle = CreateHttpHandle("http,https", 60, &response);
      LogCapture log(4);
      long status = 0;
      bool sent = SendRequest(handle, (base + std::to_string(c.bytes)).c_str(), L"ncd.test", 4, L"Request failed (%d: %hs)", &status);
      EXPECT_EQ(sent, c.taken) << c.bytes;
      if (c.taken)
         EXPECT_EQ(response.size(), c.bytes);
      else
         EXPECT_LE(response.size(), HTTP_MAX_RESPONSE_SIZE) << c.bytes;
      EXPECT_EQ(log.contains(L"Response exceeds 4194304 bytes and is refused"), !c.taken) << c.bytes;
      EXPECT_GE(FloodSent(peer), 0) << c.bytes;
   }
   // The endless answer was cut off at the client: the peer could not send
   // it all, so no more than the cap and the sockets' buffers ever came in.
   EXPECT_LT(FloodSent(peer), static_cast<json_int_t>(8 * HTTP_MAX_RESPONSE_SIZE));
}
