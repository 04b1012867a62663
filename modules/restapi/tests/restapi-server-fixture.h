// The web API module served for real inside a test program: the built
// restapi.ovm loaded as the server loads it, the web API server on a port the
// system chose (127.0.0.1), users with the system rights a test asks for and
// bearer tokens for them, requests sent with curl and bodies parsed with
// jansson.
//
// Use, in modules/restapi/tests/CMakeLists.txt:
//    ov_restapi_test(restapi-foo-tests foo-test.cpp)
// which builds the program on the creation-script database and runs it on
// SQLite and on the PostgreSQL test server. In the test:
//    class FooTest : public RestApiServerTest {};
//    TEST_F(FooTest, X)
//    {
//       ApiUser user = NewUser(SYSTEM_ACCESS_SERVER_CONFIG);
//       ApiReply reply = Request(user, "POST", "/v1/objects/search", R"({"name":"x"})");
//       EXPECT_EQ(reply.status, 200);
//       json_t *first = json_array_get(reply.json.get(), 0);
//    }
// The module and the server are set up once per process and stay up for all
// its suites; every user NewUser makes is new, so tests do not see each
// other's rights. Nothing here holds a lock, and each call waits at most
// curl's 30 s.
#pragma once

#include "webapi-curl.h"

#include <ovcore-kernel-config.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-kernel-thread-pools.h>
#include <ovcore-security-tokens.h>
#include <ovcore-security-users.h>
#include <ovcore-sessions-webapi.h>
#include <ovcore-sessions.h>
#include <ovrcc.h>
#include <ovthreadpool.h>

#include <gtest/gtest.h>
#include <jansson.h>

#include <cstdio>
#include <memory>
#include <string>

struct JsonRelease
{
   void operator()(json_t *value) const { json_decref(value); }
};
using JsonDocument = std::unique_ptr<json_t, JsonRelease>;

// A user of the test's database and a bearer token that admits it.
struct ApiUser
{
   uint32_t id = 0;
   std::string token;
};

// The answer with its body parsed; json is null when the body is empty or
// not JSON.
struct ApiReply
{
   int status = 0;
   std::string headers;
   std::string body;
   JsonDocument json;
};

class RestApiServerTest : public testing::Test
{
 protected:
   static void SetUpTestSuite()
   {
      static bool loaded = false;
      if (loaded)
         return;
      ASSERT_TRUE(InitIdTable());
      // The module schedules its clean-ups on the main pool at registration.
      if (g_mainThreadPool == nullptr)
         g_mainThreadPool = ThreadPoolCreate(L"MAIN", 1, 4);
      ASSERT_TRUE(g_serverConfig.setValue(L"/RESTAPI/Port", static_cast<uint32_t>(0)));
      ASSERT_TRUE(g_serverConfig.setValue(L"/RESTAPI/Address", L"localhost"));
      ASSERT_TRUE(InitRestAPI());
      g_moduleLoadList.clear();
      g_moduleLoadList.add(L"" RESTAPI_MODULE);
      ASSERT_TRUE(LoadServerModules());
      StartRestAPIServer();
      ASSERT_NE(GetRestAPIPort(), 0);
      loaded = true;
   }

   // A new user holding exactly these system rights, with a token.
   static ApiUser NewUser(uint64_t systemRights = 0)
   {
      static int sequence = 0;
      ApiUser user;
      std::wstring login = L"restapi-user-" + std::to_wstring(++sequence);
      EXPECT_EQ(CreateNewUser(login.c_str(), false, &user.id), RCC_SUCCESS);
      SetSystemRights(user.id, systemRights);
      user.token = IssueToken(user.id);
      return user;
   }

   // The user's rights from now on; tokens issued before stay good.
   static void SetSystemRights(uint32_t userId, uint64_t systemRights)
   {
      ModifyUser(userId, json_pack("{s:I}", "systemRights", static_cast<json_int_t>(systemRights)));
   }

   // Applies the change, a user document in part, and releases it.
   static void ModifyUser(uint32_t userId, json_t *change)
   {
      json_t *oldValue = nullptr, *newValue = nullptr;
      EXPECT_EQ(ModifyUserDatabaseObjectFromJson(userId, change, &oldValue, &newValue), RCC_SUCCESS);
      json_decref(change);
      json_decref(oldValue);
      json_decref(newValue);
   }

   // method is "GET", "POST", ...; path begins with "/" and may carry a
   // query. A body goes as it stands with the content type given; a user
   // with an empty token sends no Authorization header.
   static ApiReply Request(const ApiUser &user, const char *method, const std::string &path, const std::string &body = "",
                           const char *contentType = "application/json")
   {
      std::string arguments = std::string("-X ") + method;
      if (!user.token.empty())
         arguments += " -H 'Authorization: Bearer " + user.token + "'";
      std::string bodyFile;
      if (!body.empty())
      {
         bodyFile = TempPath("request");
         FILE *f = fopen(bodyFile.c_str(), "wb");
         EXPECT_NE(f, nullptr);
         if (f != nullptr)
         {
            fwrite(body.data(), 1, body.size(), f);
            fclose(f);
         }
         arguments += std::string(" -H 'Content-Type: ") + contentType + "' --data-binary @" + bodyFile;
      }
      Reply raw = Curl(arguments, path);
      if (!bodyFile.empty())
         remove(bodyFile.c_str());
      ApiReply reply;
      reply.status = raw.status;
      reply.headers = std::move(raw.headers);
      reply.body = std::move(raw.body);
      reply.json.reset(json_loadb(reply.body.data(), reply.body.size(), JSON_DECODE_ANY, nullptr));
      return reply;
   }

   static ApiReply Get(const ApiUser &user, const std::string &path) { return Request(user, "GET", path); }
   static ApiReply Post(const ApiUser &user, const std::string &path, const std::string &body) { return Request(user, "POST", path, body); }

   // The "reason" of an error body, or "" when there is none.
   static std::string Reason(const ApiReply &reply)
   {
      const char *reason = json_string_value(json_object_get(reply.json.get(), "reason"));
      return (reason != nullptr) ? reason : "";
   }

 private:
   static std::string IssueToken(uint32_t userId)
   {
      auto descriptor = IssueAuthenticationToken(userId, 3600, TOKEN_TYPE_EPHEMERAL, L"restapi test", 0);
      EXPECT_NE(descriptor, nullptr);
      char text[AUTH_TOKEN_TEXT_SIZE];
      return (descriptor != nullptr) ? descriptor->token.toStringA(text) : "";
   }
};
