// Credentials from the vault against a fake service on loopback: versioned and plain secrets
// read, failures that leave login and password unchanged, and missing settings or no service.
#include <gtest/gtest.h>
#include "ovvault.h"

#include <arpa/inet.h>
#include <atomic>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
struct RecordedRequest
{
   std::string method, path, token, body;
};

// A vault service on 127.0.0.1 that speaks just enough HTTP/1.1: one
// request per connection, answers from a table keyed by "METHOD path".
class FakeVault
{
   int m_listener = -1;
   uint16_t m_port = 0;
   std::atomic<bool> m_stop{false};
   std::thread m_thread;
   std::mutex m_lock;
   std::map<std::string, std::pair<int, std::string>> m_answers;
   std::vector<RecordedRequest> m_requests;

   static std::string Header(const std::string &head, const char *name)
   {
      std::string lowerHead = head;
      for (char &c : lowerHead)
         c = static_cast<char>(tolower(c));
      std::string key = std::string("\r\n") + name + ":";
      size_t pos = lowerHead.find(key);
      if (pos == std::string::npos)
         return "";
      size_t start = head.find_first_not_of(' ', pos + key.size());
      return head.substr(start, head.find("\r\n", start) - start);
   }

   void serve(int client)
   {
      std::string data;
      char buffer[4096];
      size_t headEnd;
      while ((headEnd = data.find("\r\n\r\n")) == std::string::npos)
      {
         ssize_t n = recv(client, buffer, sizeof(buffer), 0);
         if (n <= 0)
            return;
         data.append(buffer, n);
      }
      std::string head = data.substr(0, headEnd);
      size_t length = strtoul(Header(head, "content-length").c_str(), nullptr, 10);
      while (data.size() < headEnd + 4 + length)
      {
         ssize_t n = recv(client, buffer, sizeof(buffer), 0);
         if (n <= 0)
            return;
         data.append(buffer, n);
      }
      RecordedRequest request;
      size_t sp1 = head.find(' '), sp2 = head.find(' ', sp1 + 1);
      request.method = head.substr(0, sp1);
      request.path = head.substr(sp1 + 1, sp2 - sp1 - 1);
      request.token = Header(head, "x-vault-token");
      request.body = data.substr(headEnd + 4, length);

      std::pair<int, std::string> answer{404, "{\"errors\":[]}"};
      {
         std::lock_guard<std::mutex> guard(m_lock);
         auto it = m_answers.find(request.method + " " + request.path);
         if (it != m_answers.end())
            answer = it->second;
         m_requests.push_back(request);
      }
      std::string response = "HTTP/1.1 " + std::to_string(answer.first) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
                             std::to_string(answer.second.size()) + "\r\nConnection: close\r\n\r\n" + answer.second;
      send(client, response.data(), response.size(), MSG_NOSIGNAL);
   }

public:
   FakeVault()
   {
      m_listener = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in addr = {};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      EXPECT_EQ(bind(m_listener, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
      socklen_t len = sizeof(addr);
      getsockname(m_listener, reinterpret_cast<sockaddr *>(&addr), &len);
      m_port = ntohs(addr.sin_port);
      listen(m_listener, 8);
      m_thread = std::thread([this] {
         while (!m_stop)
         {
            pollfd p = {m_listener, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
               continue;
            int client = accept(m_listener, nullptr, nullptr);
            if (client >= 0)
            {
               serve(client);
               close(client);
            }
         }
      });
   }
   ~FakeVault()
   {
      m_stop = true;
      m_thread.join();
      close(m_listener);
   }

   void answer(const std::string &request, int status, const std::string &body)
   {
      std::lock_guard<std::mutex> guard(m_lock);
      m_answers[request] = {status, body};
   }
   std::vector<RecordedRequest> requests()
   {
      std::lock_guard<std::mutex> guard(m_lock);
      return m_requests;
   }
   std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }
};

VaultDatabaseCredentialConfig MakeConfig(const std::string &url, const char *path = "secret/data/orvane/db")
{
   VaultDatabaseCredentialConfig config = {};
   snprintf(config.url, sizeof(config.url), "%s", url.c_str());
   strcpy(config.appRoleId, "role-1");
   strcpy(config.appRoleSecretId, "secret-\"1\"");
   snprintf(config.dbCredentialPath, sizeof(config.dbCredentialPath), "%s", path);
   config.timeout = 5000;
   config.tlsVerify = true;
   return config;
}

const char *LOGIN_OK = "{\"auth\":{\"client_token\":\"tok-123\"}}";
} // namespace

TEST(Vault, ReadsVersionedAndPlainSecrets)
{
   FakeVault vault;
   vault.answer("POST /v1/auth/approle/login", 200, LOGIN_OK);
   vault.answer("GET /v1/secret/data/orvane/db", 200,
                "{\"data\":{\"data\":{\"username\":\"dbowner\",\"password\":\"p\\u00e4ss\"},\"metadata\":{\"version\":3}}}");
   vault.answer("GET /v1/kv/orvane", 200, "{\"data\":{\"password\":\"plain-kv\"}}");

   wchar_t login[64] = L"orvane", password[256] = L"from-file";
   VaultDatabaseCredentialConfig config = MakeConfig(vault.url());
   ASSERT_TRUE(RetrieveDatabaseCredentialsFromVault(&config, login, 64, password, 256, L"config"));
   EXPECT_STREQ(login, L"dbowner");
   EXPECT_STREQ(password, L"p\u00E4ss");

   auto requests = vault.requests();
   ASSERT_EQ(requests.size(), 2u);
   EXPECT_EQ(requests[0].body, "{\"role_id\":\"role-1\",\"secret_id\":\"secret-\\\"1\\\"\"}") << "values are JSON-escaped";
   EXPECT_EQ(requests[0].token, "");
   EXPECT_EQ(requests[1].token, "tok-123");

   // The plain engine keeps fields directly below "data"; a secret without a login keeps the configured one.
   config = MakeConfig(vault.url(), "/kv/orvane");
   ASSERT_TRUE(RetrieveDatabaseCredentialsFromVault(&config, login, 64, password, 256, nullptr, true));
   EXPECT_STREQ(login, L"dbowner");
   EXPECT_STREQ(password, L"plain-kv");
}

TEST(Vault, FailuresChangeNothing)
{
   FakeVault vault;
   vault.answer("GET /v1/secret/data/orvane/db", 200, "{\"data\":{\"password\":\"never\"}}");
   vault.answer("GET /v1/nopassword", 200, "{\"data\":{\"username\":\"u\"}}");
   vault.answer("GET /v1/toolong", 200, "{\"data\":{\"password\":\"0123456789abcdef\"}}");
   vault.answer("GET /v1/notjson", 200, "<html>");

   struct Case
   {
      const char *name;
      const char *loginAnswer; // null: login refused
      const char *path;
   } cases[] = {
      {"login refused", nullptr, "secret/data/orvane/db"},
      {"no token", "{\"auth\":{}}", "secret/data/orvane/db"},
      {"secret missing", LOGIN_OK, "missing"},
      {"no password field", LOGIN_OK, "nopassword"},
      {"password too long for buffer", LOGIN_OK, "toolong"},
      {"not JSON", LOGIN_OK, "notjson"},
   };
   for (const auto &c : cases)
   {
      if (c.loginAnswer != nullptr)
         vault.answer("POST /v1/auth/approle/login", 200, c.loginAnswer);
      else
         vault.answer("POST /v1/auth/approle/login", 400, "{\"errors\":[\"invalid secret id\"]}");
      wchar_t login[64] = L"orvane", password[16] = L"from-file";
      VaultDatabaseCredentialConfig config = MakeConfig(vault.url(), c.path);
      EXPECT_FALSE(RetrieveDatabaseCredentialsFromVault(&config, login, 64, password, 16, L"config")) << c.name;
      EXPECT_STREQ(login, L"orvane") << c.name;
      EXPECT_STREQ(password, L"from-file") << c.name;
   }
}

TEST(Vault, NotConfiguredOrUnreachable)
{
   wchar_t login[64] = L"orvane", password[256] = L"from-file";
   VaultDatabaseCredentialConfig config = {};
   config.timeout = 5000;
   EXPECT_FALSE(RetrieveDatabaseCredentialsFromVault(&config, login, 64, password, 256));

   config = MakeConfig("http://127.0.0.1:9/");
   config.appRoleSecretId[0] = 0;
   EXPECT_FALSE(RetrieveDatabaseCredentialsFromVault(&config, login, 64, password, 256)) << "incomplete settings";

   int sock = socket(AF_INET, SOCK_STREAM, 0);
   sockaddr_in addr = {};
   addr.sin_family = AF_INET;
   addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
   bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof(addr));
   socklen_t len = sizeof(addr);
   getsockname(sock, reinterpret_cast<sockaddr *>(&addr), &len);
   close(sock); // nothing listens on this port now
   config = MakeConfig("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)));
   EXPECT_FALSE(RetrieveDatabaseCredentialsFromVault(&config, login, 64, password, 256));
   EXPECT_STREQ(password, L"from-file");
}
