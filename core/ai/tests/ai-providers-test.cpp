// The language-model providers against the tests' own service: how the
// configuration fills the slots, what each dialect sends and reads back,
// how every kind of failed exchange is counted, and what the console and
// the internal table show.
#include "core-db-environment.h"
#include "capturing-console.h"
#include "fake-llm-server.h"
#include "log-capture.h"

#include <ovcore-ai-console.h>
#include <ovcore-ai-providers.h>
#include <ovcore-ai-usage.h>

#include <ovsecret.h>
#include <ovversion.h>
#include <ovtable.h>
#include <ovunicode.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// The caller owns the returned document and must release it with json_decref. Bad JSON is recorded
// as a non-fatal failure that prints the text, and null comes back, so the test goes on.
json_t *Parse(const std::string &text)
{
   json_t *document = json_loads(text.c_str(), 0, nullptr);
   EXPECT_NE(document, nullptr) << text;
   return document;
}

// Used for literals written in the tests, so nothing is checked here: a malformed literal gives
// null. The caller owns the result; chat() leaves it with the caller, which is why one
// conversation can serve several chats before its json_decref.
json_t *Conversation(const char *json)
{
   return json_loads(json, 0, nullptr);
}

// Turns a missing provider into "(none)", so that a comparison fails with readable text instead of
// dereferencing null.
std::string ProviderName(const std::shared_ptr<LLMProvider> &provider)
{
   if (provider == nullptr)
      return "(none)";
   // The converted name is a separate allocation; it is copied into the string before MemFree
   // releases it.
   char *name = UTF8StringFromWideString(provider->getName().c_str());
   std::string result = name;
   MemFree(name);
   return result;
}

class LLMProviderTest : public testing::Test
{
 protected:
   // googletest builds a new fixture object for each test, so each test starts with its own
   // service and an empty request record.
   FakeLLMServer m_service;

   // A fatal failure here keeps the test body from running, so the bodies may rely on a live
   // service.
   void SetUp() override { ASSERT_TRUE(m_service.isRunning()); }
   // The providers live outside the fixture and would still fill their slots in the next test; the
   // console test, for one, begins by expecting none.
   void TearDown() override { ResetLLMProviders(); }

   // One provider "p" of the type, at the fake service's path for it.
   std::shared_ptr<LLMProvider> provider(const char *type, const char *path, const std::string &extra = "")
   {
      // The extra text comes last and stays within the same section, so each line in it needs its
      // own newline. With no Slots line "p" serves the default slot. Each call yields a new
      // provider with its counters at zero, which the loops below depend on when they expect
      // exactly one request.
      ConfigureTestProviders(std::string("[AI/Provider/p]\nType = ") + type + "\nURL = " + m_service.url(path) + "\nToken = key-1\n" + extra);
      return GetLLMProviderForSlot("default");
   }

   json_t *lastBody() const
   {
      auto requests = m_service.requests();
      return requests.empty() ? nullptr : Parse(requests.back().body);
   }
};

TEST_F(LLMProviderTest, ConfigurationFillsSlotsInFileOrder)
{
   // A section without a single key must still give a usable provider, so the checks below pin
   // down the defaults.
   ConfigureTestProviders("[AI/Provider/bare]\n");
   auto bare = GetDefaultLLMProvider();
   ASSERT_NE(bare, nullptr);
   EXPECT_EQ(bare->getConfig().type, LLM_PROVIDER_OPENAI);
   EXPECT_STREQ(bare->getConfig().model, "gpt-6-luna");
   // rfind with position 0 can match only at the very start, which makes this a prefix test.
   EXPECT_EQ(std::string(bare->getConfig().url).rfind("https://", 0), 0u);
   EXPECT_NE(std::string(bare->getConfig().url).find("/v1/chat/completions"), std::string::npos);
   EXPECT_EQ(bare->getConfig().timeout, 180u);
   EXPECT_TRUE(bare->getConfig().verifySSL);
   EXPECT_EQ(GetLLMProviderOfSlot("default"), bare);

   // The type is an alias that resolves to Ollama, and the numbers are out of range on purpose.
   // ContextSize -5 becomes 0, MaxOutputTokens 0 becomes 32768, and TopP 3 is cut to 1.0, as the
   // request body below shows.
   ConfigureTestProviders("[AI/Provider/local]\nType = LLaMa-Box\nContextSize = -5\nMaxOutputTokens = 0\nTopP = 3\n");
   auto local = GetDefaultLLMProvider();
   EXPECT_EQ(local->getConfig().type, LLM_PROVIDER_OLLAMA);
   EXPECT_STREQ(local->getConfig().url, "http://127.0.0.1:11434/api/chat");
   EXPECT_EQ(local->getConfig().contextSize, 0);
   EXPECT_EQ(local->getConfig().maxOutputTokens, 32768);
   LLMContextWindowSource source;
   // A context size of 0 stands for "not set", so the window falls back to 32768 and the source
   // says that it is the default.
   EXPECT_EQ(local->getContextWindow(&source), 32768);
   EXPECT_EQ(source, LLM_CONTEXT_WINDOW_DEFAULT);
   json_t *base = local->buildBaseRequest();
   // The helper sorts the keys, so the comparison does not depend on the order in which the body
   // was built. Temperature was not configured and therefore must not appear at all.
   EXPECT_EQ(SortedJsonText(base), R"({"model":"llama3.2","stream":false,"top_p":1.0})");
   json_decref(base);

   // The second entry on "fast" serves it; the first, holding nothing else, is gone.
   ConfigureTestProviders("[AI]\nDefaultProvider = third\n"
                          "[AI/Provider/first]\nSlots = default, fast\n"
                          "[AI/Provider/second]\nSlots = fast\nTemperature = 0\n"
                          "[AI/Provider/third]\nSlots = analytical\n");
   EXPECT_EQ(ProviderName(GetLLMProviderOfSlot("fast")), "second");
   // DefaultProvider outranks the Slots lines: "third" lists only analytical, yet it takes the
   // default slot from "first".
   EXPECT_EQ(ProviderName(GetDefaultLLMProvider()), "third");
   EXPECT_EQ(ProviderName(GetLLMProviderOfSlot("default")), "third");
   // No section claims "guard", so this lookup falls back to the default provider.
   EXPECT_EQ(ProviderName(GetLLMProviderForSlot("guard")), "third");
   // Providers are counted, not slots: "third" holds both default and analytical but counts once,
   // and "second" makes two.
   EXPECT_EQ(GetLLMProvidersWithSlots().size(), 2u);
   // A temperature of 0 is a real setting and must be sent as 0.0, not mistaken for an absent one.
   base = GetLLMProviderOfSlot("fast")->buildBaseRequest();
   EXPECT_EQ(SortedJsonText(base), R"({"model":"gpt-6-luna","stream":false,"temperature":0.0})");
   json_decref(base);

   // Once the providers are gone there is no default to fall back to either, so the lookup gives
   // null.
   ResetLLMProviders();
   EXPECT_EQ(GetLLMProviderForSlot("interactive"), nullptr);
}

TEST_F(LLMProviderTest, TokenIsReadEncryptedAndNeverSentInTheClearToAnotherHost)
{
   char encrypted[512];
   // The first argument is the same string as the name of the section that holds the token below;
   // the provider must hand back the plain key.
   ASSERT_TRUE(EncryptPasswordA("secure", "sk-hidden", encrypted, sizeof(encrypted)));
   // Opened before the configuration is loaded, so the checks at the end that neither key was
   // logged cover loading as well as both chats.
   LogCapture log;
   ConfigureTestProviders(std::string("[AI/Provider/secure]\nURL = ") + m_service.url("/v1/chat/completions") + "\nToken = " + encrypted +
                          "\n[AI/Provider/remote]\nSlots = fast\nURL = http://192.0.2.1/v1/chat/completions\nToken = sk-remote\n");
   auto secure = GetLLMProviderOfSlot("default");
   ASSERT_NE(secure, nullptr);
   EXPECT_STREQ(secure->getConfig().apiKey, "sk-hidden");
   json_t *messages = Conversation(R"([{"role": "user", "content": "hi"}])");
   json_t *reply = secure->chat("", messages, nullptr, nullptr);
   EXPECT_NE(reply, nullptr);
   json_decref(reply);
   ASSERT_EQ(m_service.requests().size(), 2u); // the model list, then the chat
   EXPECT_EQ(m_service.requests().back().authorization, "Bearer sk-hidden");
   EXPECT_EQ(m_service.requests().back().userAgent, "Orvane Server/" ORVANE_VERSION_STRING_A);

   auto remote = GetLLMProviderOfSlot("fast");
   // A key combined with plain http to an address that is not loopback makes this false. The chat
   // is then refused with null, and the refusal counts as a failure.
   EXPECT_FALSE(remote->isKeyTransportSafe());
   EXPECT_EQ(remote->chat("", messages, nullptr, nullptr), nullptr);
   EXPECT_EQ(remote->getFailures(), 1u);
   json_decref(messages);
   // Loading the configuration and the refused chat together must log the warning once, not once
   // each.
   EXPECT_EQ(log.count(L"plain http URL to a remote host"), 1u);
   EXPECT_FALSE(log.contains(L"sk-hidden"));
   EXPECT_FALSE(log.contains(L"sk-remote"));
}

// The process's proxy settings pointed at the tests' service for the life
// of this, the others kept aside and put back after.
class ProxyThrough
{
 public:
   explicit ProxyThrough(const std::string &proxy)
   {
      // Both spellings of no_proxy are cleared because either could exempt a host from the proxy,
      // and its request would then miss the service. For http_proxy libcurl reads only the
      // lower-case name.
      for (const char *name : {"http_proxy", "no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY"})
      {
         const char *value = getenv(name);
         // The value is copied because the pointer from getenv may not survive later changes to
         // the environment. A null entry records that the variable was not set, as distinct from
         // set but empty.
         m_saved.emplace_back(name, (value != nullptr) ? std::make_unique<std::string>(value) : nullptr);
         unsetenv(name);
      }
      // This has to follow the loop, which removes http_proxy along with the others.
      setenv("http_proxy", proxy.c_str(), 1);
   }
   // Being a destructor, this also runs when an ASSERT leaves the test early, so later tests do
   // not inherit the proxy.
   ~ProxyThrough()
   {
      for (const auto &saved : m_saved)
      {
         if (saved.second != nullptr)
            setenv(saved.first, saved.second->c_str(), 1);
         else
            unsetenv(saved.first);
      }
   }

 private:
   // The names are string literals, so keeping bare pointers to them is enough; only the values
   // need owned copies.
   std::vector<std::pair<const char *, std::unique_ptr<std::string>>> m_saved;
};

// Where a key may travel in the clear, judged on the URL as libcurl reads
// it. Every plain http request goes through the tests' service as its
// proxy, so whatever host the URL names, near or far, a name or an address,
// the service receives what that host would.
TEST_F(LLMProviderTest, AKeyTravelsInTheClearOnlyToALoopbackAddress)
{
   // Set up before any provider is configured and kept until the test ends, so it covers every
   // request made in the loop.
   ProxyThrough proxy(m_service.url(""));
   struct Case
   {
      const char *url;
      bool withKey;
      bool sent; // a request reaches the service
   } cases[] = {
       {"127.0.0.1:11434/v1/chat/completions", true, false}, // no scheme: nothing is guessed
       {"198.51.100.7/v1/chat/completions", true, false},
       {"HTTP://198.51.100.7/v1/chat/completions", true, false},
       {"http://127.example.com/v1/chat/completions", true, false},
       {"http://127.0.0.1.example.com/v1/chat/completions", true, false},
       {"http://localhost/v1/chat/completions", true, false}, // a name: the resolver decides where it goes
       {"http://127.0.0.1@198.51.100.7/v1/chat/completions", true, false},
       {"http://[::ffff:198.51.100.7]/v1/chat/completions", true, false},
       {"http://127.0.0.1/v1/chat/completions", true, true},
       {"hTtP://127.1.2.3:8080/v1/chat/completions", true, true},
       {"http://[::1]/v1/chat/completions", true, true},
       {"http://0x7f.1/v1/chat/completions", true, true}, // libcurl reads it as 127.0.0.1
       {"http://198.51.100.7/v1/chat/completions", false, true}, // no key, nothing to keep
   };
   json_t *messages = Conversation(R"([{"role": "user", "content": "hi"}])");
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.url);
      // Requests recorded for the previous URL would otherwise be taken for this one's.
      m_service.clear();
      ConfigureTestProviders(std::string("[AI/Provider/p]\nURL = ") + c.url + (c.withKey ? "\nToken = sk-travel\n" : "\n"));
      auto provider = GetLLMProviderForSlot("default");
      ASSERT_NE(provider, nullptr);
      // The reply itself is not checked, only the traffic. A refused chat returns null, which
      // json_decref accepts.
      json_decref(provider->chat("", messages, nullptr, nullptr));
      std::vector<FakeLLMRequest> requests = m_service.requests();
      // This looks at the whole record, so a refused URL must hold back the model query as well as
      // the chat.
      EXPECT_EQ(!requests.empty(), c.sent);
      // The model query and the chat must both carry exactly the configured key, or no
      // authorization at all when none is configured.
      for (const FakeLLMRequest &request : requests)
         EXPECT_EQ(request.authorization, c.withKey ? "Bearer sk-travel" : "") << request.path;
   }
   json_decref(messages);
}

// What each dialect sends for one conversation with a tool round.
TEST_F(LLMProviderTest, EachDialectSendsItsOwnWireFormat)
{
   // Two edge cases are built in: the arguments of c2 are not valid JSON, and its result is empty.
   // Neither may make a dialect drop the call or its answer, because each result is tied to its
   // call by id.
   const char *history = R"([{"role": "user", "content": "disk?"},
      {"role": "assistant", "content": "Checking", "tool_calls": [
         {"id": "c1", "type": "function", "function": {"name": "node-list", "arguments": "{\"filter\": \"srv\"}"}},
         {"id": "c2", "type": "function", "function": {"name": "alarm-list", "arguments": "not json"}}]},
      {"role": "tool", "name": "node-list", "content": "[]", "tool_call_id": "c1"},
      {"role": "tool", "name": "alarm-list", "content": "", "tool_call_id": "c2"}])";
   const char *tools = R"([{"type": "function", "function": {"name": "node-list", "description": "Nodes",
      "parameters": {"type": "object", "properties": {}, "required": []}}}])";
   struct Case
   {
      const char *type;
      const char *path;
      std::string reply;
      // Null skips the comparison of the whole body; only the single checks after it then apply.
      const char *expectedBody;
      // For the three header fields an empty string means that the service must not have received
      // a value.
      const char *authorization;
      const char *apiKey;
      const char *anthropicVersion;
   };
   // The OpenAI body passes the history through nearly unchanged, with "not json" still a string.
   // The Anthropic body is rebuilt: the system prompt moves to a top-level field, the filter
   // string becomes the object {"filter":"srv"}, "not json" becomes {}, and the two tool messages
   // are merged into one user message with two tool_result blocks.
   const Case cases[] = {
       {"openai", "/v1/chat/completions", FakeLLMServer::openAIText("done"),
        R"({"messages":[{"content":"SYS","role":"system"},{"content":"disk?","role":"user"},{"content":"Checking","role":"assistant","tool_calls":[{"function":{"arguments":"{\"filter\": \"srv\"}","name":"node-list"},"id":"c1","type":"function"},{"function":{"arguments":"not json","name":"alarm-list"},"id":"c2","type":"function"}]},{"content":"[]","name":"node-list","role":"tool","tool_call_id":"c1"},{"content":"","name":"alarm-list","role":"tool","tool_call_id":"c2"}],"model":"m","stream":false,"tools":[{"function":{"description":"Nodes","name":"node-list","parameters":{"properties":{},"required":[],"type":"object"}},"type":"function"}]})",
        "Bearer key-1", "", ""},
       {"mistral", "/v1/chat/completions", FakeLLMServer::openAIText("done"), nullptr, "Bearer key-1", "", ""},
       {"ollama", "/api/chat", FakeLLMServer::ollamaText("done"), nullptr, "Bearer key-1", "", ""},
       {"anthropic", "/v1/messages", FakeLLMServer::anthropicText({"done"}),
        R"({"max_tokens":32768,"messages":[{"content":"disk?","role":"user"},{"content":[{"text":"Checking","type":"text"},{"id":"c1","input":{"filter":"srv"},"name":"node-list","type":"tool_use"},{"id":"c2","input":{},"name":"alarm-list","type":"tool_use"}],"role":"assistant"},{"content":[{"content":"[]","tool_use_id":"c1","type":"tool_result"},{"content":"","tool_use_id":"c2","type":"tool_result"}],"role":"user"}],"model":"m","stream":false,"system":"SYS","tools":[{"description":"Nodes","input_schema":{"properties":{},"required":[],"type":"object"},"name":"node-list"}]})",
        "", "key-1", "2023-06-01"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.type);
      m_service.clear();
      // The queued reply answers the chat and is not used up by the model query sent before it;
      // the content "done" below proves it.
      m_service.queue({200, c.reply});
      auto p = provider(c.type, c.path, "Model = m\n");
      json_t *messages = Conversation(history);
      json_t *toolList = Conversation(tools);
      LLMTokenUsage usage;
      json_t *reply = p->chat("SYS", messages, toolList, &usage);
      ASSERT_NE(reply, nullptr);
      EXPECT_STREQ(json_string_value(json_object_get(reply, "content")), "done");
      EXPECT_GT(usage.inputTokens, 0);
      // The provider is new, so its running total must equal the usage of this one chat.
      EXPECT_EQ(p->getInputTokens(), static_cast<uint64_t>(usage.inputTokens));
      // Only the chat counts as a request; the model query does not.
      EXPECT_EQ(p->getRequests(), 1u);
      json_decref(reply);
      json_decref(messages);
      json_decref(toolList);

      // The chat is the last request, after the model query, so back() is the one to inspect.
      FakeLLMRequest sent = m_service.requests().back();
      EXPECT_EQ(sent.path, c.path);
      EXPECT_EQ(sent.authorization, c.authorization);
      EXPECT_EQ(sent.apiKey, c.apiKey);
      EXPECT_EQ(sent.anthropicVersion, c.anthropicVersion);
      json_t *body = Parse(sent.body);
      EXPECT_TRUE(json_is_false(json_object_get(body, "stream")));
      if (c.expectedBody != nullptr)
      {
         EXPECT_EQ(SortedJsonText(body), c.expectedBody);
      }
      if (std::string(c.type) == "ollama")
      {
         // With no window configured or reported, the default of 32768 is still sent explicitly.
         EXPECT_EQ(json_integer_value(json_object_get(json_object_get(body, "options"), "num_ctx")), 32768);
      }
      if (std::string(c.type) != "anthropic")
      {
         // Outside the Anthropic dialect the system prompt travels as the first message.
         EXPECT_STREQ(json_string_value(json_object_get(json_array_get(json_object_get(body, "messages"), 0), "role")), "system");
      }
      json_decref(body);
   }
}

TEST_F(LLMProviderTest, AnthropicRepliesBecomeOneAssistantMessage)
{
   auto p = provider("anthropic", "/v1/messages");
   // The empty block is left out before joining, so the text is "first\nsecond" with one newline
   // and not two. The replies are served in the order they were queued.
   m_service.queue({200, FakeLLMServer::anthropicText({"first", "", "second"})});
   m_service.queue({200, R"({"content": [{"type": "tool_use", "id": "t1", "name": "node-list", "input": {"a": 1}}], "usage": {}})"});
   json_t *messages = Conversation(R"([{"role": "user", "content": "x"}])");
   json_t *text = p->chat(nullptr, messages, nullptr, nullptr);
   EXPECT_EQ(SortedJsonText(text), R"({"content":"first\nsecond","role":"assistant"})");
   json_t *call = p->chat(nullptr, messages, nullptr, nullptr);
   // With no text block the content is null rather than an empty string, and the arguments stay
   // the JSON object {"a":1} instead of being turned into a string.
   EXPECT_EQ(SortedJsonText(call), R"({"content":null,"role":"assistant","tool_calls":[{"function":{"arguments":{"a":1},"name":"node-list"},"id":"t1","type":"function"}]})");
   json_decref(text);
   json_decref(call);
   json_decref(messages);
}

TEST_F(LLMProviderTest, ModelLimitsComeFromTheServiceOnce)
{
   // The input limit is deliberately a string here and must still be read as the number 200000.
   m_service.setModelInfo("/v1/models/claude", R"({"max_input_tokens": "200000", "max_tokens": 4096})");
   auto p = provider("anthropic", "/v1/messages", "Model = claude\n");
   json_t *messages = Conversation(R"([{"role": "user", "content": "x"}])");
   json_decref(p->chat(nullptr, messages, nullptr, nullptr));
   json_decref(p->chat(nullptr, messages, nullptr, nullptr));
   auto requests = m_service.requests();
   // Two chats make three requests: one model query, then the two chats. The limits are kept after
   // the first query.
   ASSERT_EQ(requests.size(), 3u);
   EXPECT_EQ(requests[0].path, "/v1/models/claude");
   EXPECT_EQ(requests[0].method, "GET");
   LLMContextWindowSource source;
   EXPECT_EQ(p->getContextWindow(&source), 200000);
   EXPECT_EQ(source, LLM_CONTEXT_WINDOW_PROVIDER_API);
   json_t *body = Parse(requests[2].body);
   // The output limit of 4096 reported by the service replaces the default of 32768 in the
   // request.
   EXPECT_EQ(json_integer_value(json_object_get(body, "max_tokens")), 4096);
   json_decref(body);

   // An OpenAI URL with a query keeps it on the model list.
   m_service.clear();
   // The wanted model is second in the list, so taking the first entry instead of matching the id
   // would miss the 64000.
   m_service.setModelInfo("/v1/models", R"({"data": [{"id": "other"}, {"id": "m", "context_window": 64000}]})");
   auto openai = provider("openai", "/v1/chat/completions?api-version=2", "Model = m\n");
   json_decref(openai->chat(nullptr, messages, nullptr, nullptr));
   EXPECT_EQ(m_service.requests().front().path, "/v1/models");
   EXPECT_EQ(openai->getContextWindow(nullptr), 64000);

   // Ollama: a num_ctx line further down the parameters.
   m_service.clear();
   // Two sizes are offered: num_ctx 8192 in the parameters wins over the context_length of 131072.
   // The line also starts with spaces, so the parser has to allow for indentation.
   m_service.setModelInfo("/api/show", R"({"parameters": "stop \"<eot>\"\n  num_ctx 8192\n", "model_info": {"general.architecture": "x", "x.context_length": 131072}})");
   auto ollama = provider("ollama", "/api/chat");
   json_decref(ollama->chat(nullptr, messages, nullptr, nullptr));
   EXPECT_EQ(ollama->getContextWindow(nullptr), 8192);
   body = Parse(m_service.requests().back().body);
   // The size that was found is also sent back with the chat, so the service and
   // getContextWindow() agree on it.
   EXPECT_EQ(json_integer_value(json_object_get(json_object_get(body, "options"), "num_ctx")), 8192);
   json_decref(body);

   // A chat URL of another path cannot be mapped: no query, the default window.
   m_service.clear();
   LogCapture log;
   auto unmapped = provider("ollama", "/api/generate");
   json_decref(unmapped->chat(nullptr, messages, nullptr, nullptr));
   json_decref(unmapped->chat(nullptr, messages, nullptr, nullptr));
   // Two chats log the message once, so the failed derivation is remembered rather than tried
   // again; the two requests counted below are the chats alone.
   EXPECT_EQ(log.count(L"Cannot derive model information URL from chat URL"), 1u);
   EXPECT_EQ(m_service.requests().size(), 2u);
   EXPECT_EQ(unmapped->getContextWindow(nullptr), 32768);
   json_decref(messages);
}

// Every failed exchange counts one request and one failure and answers null.
TEST_F(LLMProviderTest, FailedExchangesAreCountedAsFailures)
{
   struct Case
   {
      const char *what;
      FakeLLMReply reply;
      const wchar_t *logged;
      // Only the time-out case may run into the limit: on a loaded machine
      // the large reply can take more than a second to arrive.
      const char *timeout = "Timeout = 60\n";
   };
   // The 429 must be logged with the message taken out of its JSON body. The streamed reply has
   // status 200 but is event-stream text, not one JSON document. The late reply is held back for
   // 2500 against a limit of 1 second. The last body is 17 * 1048576 = 17825792 bytes, just over
   // the limit of 16777216.
   const Case cases[] = {
       {"error body", {429, R"({"error": {"message": "slow down"}})"}, L"Error response from LLM provider p: 429 (slow down)"},
       {"empty 200", {200, ""}, L"Empty response from LLM provider p"},
       {"streamed reply", {200, "data: {\"choices\": []}\n\ndata: [DONE]\n\n", 0, "text/event-stream"}, L"Failed to parse JSON"},
       {"time-out", {200, FakeLLMServer::openAIText("late"), 2500}, L"Call to curl_easy_perform", "Timeout = 1\n"},
       {"17 MiB reply", {200, std::string(17 * 1024 * 1024, ' ')}, L"exceeds 16777216 bytes"},
   };
   for (const Case &c : cases)
   {
      SCOPED_TRACE(c.what);
      m_service.clear();
      // Gives the model query a valid but empty list, so the failure under test comes from the
      // chat alone.
      m_service.setModelInfo("/v1/models", R"({"data": []})");
      auto p = provider("openai", "/v1/chat/completions", c.timeout);
      m_service.queue(c.reply);
      // Created anew for each case, so a message logged by an earlier case cannot satisfy this
      // one.
      LogCapture log;
      json_t *messages = Conversation(R"([{"role": "user", "content": "x"}])");
      EXPECT_EQ(p->chat("", messages, nullptr, nullptr), nullptr);
      json_decref(messages);
      EXPECT_EQ(p->getRequests(), 1u);
      EXPECT_EQ(p->getFailures(), 1u);
      EXPECT_TRUE(log.contains(c.logged)) << log.dump();
   }

   // A reply without a first choice counts its usage, not a failure.
   auto p = provider("openai", "/v1/chat/completions");
   m_service.queue({200, R"({"choices": [], "usage": {"prompt_tokens": 3}})"});
   json_t *messages = Conversation(R"([{"role": "user", "content": "x"}])");
   EXPECT_EQ(p->chat("", messages, nullptr, nullptr), nullptr);
   json_decref(messages);
   // Null from chat() therefore does not always mean a counted failure: here the exchange itself
   // worked, and its 3 input tokens are still added.
   EXPECT_EQ(p->getFailures(), 0u);
   EXPECT_EQ(p->getInputTokens(), 3u);
}

TEST_F(LLMProviderTest, CertificateIsCheckedUnlessTurnedOff)
{
   // The variable names a folder holding server.crt and server.key; without it the test is
   // skipped, not failed.
   const char *folder = getenv("ORVANE_TEST_TUNNEL_CERTS");
   if (folder == nullptr)
      GTEST_SKIP() << "no test certificate";
   std::string crt = std::string(folder) + "/server.crt", key = std::string(folder) + "/server.key";
   // A second service that speaks TLS with this certificate, as the fixture's own one is reached
   // over plain http.
   FakeLLMServer tls(crt.c_str(), key.c_str());
   ASSERT_TRUE(tls.isRunning());
   json_t *messages = Conversation(R"([{"role": "user", "content": "x"}])");
   ConfigureTestProviders("[AI/Provider/checked]\nURL = " + tls.url("/v1/chat/completions") +
                          "\n[AI/Provider/trusting]\nSlots = fast\nVerifySSL = no\nURL = " + tls.url("/v1/chat/completions") + "\n");
   // Both providers use the same URL and differ in VerifySSL, so the null here and the answer
   // below can only come from the certificate check. "ok" is what the service replies when nothing
   // is queued.
   EXPECT_EQ(GetLLMProviderOfSlot("default")->chat("", messages, nullptr, nullptr), nullptr);
   json_t *reply = GetLLMProviderOfSlot("fast")->chat("", messages, nullptr, nullptr);
   EXPECT_STREQ(json_string_value(json_object_get(reply, "content")), "ok");
   json_decref(reply);
   json_decref(messages);
}

TEST_F(LLMProviderTest, ConsoleTableAndMetricsShowTheProviders)
{
   // Relies on the previous test's TearDown having emptied the providers.
   CapturingConsole empty;
   ShowAIProviders(&empty);
   EXPECT_EQ(empty.output, L"No AI providers configured\n\n");

   ConfigureTestProviders("[AI/Provider/Main]\nSlots = default, fast\nURL = " + m_service.url("/v1/chat/completions") +
                          "\n[AI/Provider/local]\nType = ollama\nSlots = guard\nURL = " + m_service.url("/api/chat") + "\n");
   CapturingConsole before;
   // Printed before any chat, and the two types differ here: the OpenAI provider's window is
   // unknown until its model query, while the Ollama one already shows the default.
   ShowAIProviders(&before);
   EXPECT_NE(before.output.find(L"Name            : Main (default)\n"), std::wstring::npos) << before.output;
   EXPECT_NE(before.output.find(L"Context window  : unknown (model limits not requested yet)\n"), std::wstring::npos);
   EXPECT_NE(before.output.find(L"Context window  : 32768 (default)\n"), std::wstring::npos);
   EXPECT_NE(before.output.find(L"Slots           : default, fast\n"), std::wstring::npos);

   // These totals cover the whole process and include chats of earlier tests, so only the
   // difference is compared below.
   AIUsageCounters totalsBefore = GetAIUsage();
   json_t *messages = Conversation(R"([{"role": "user", "content": "x"}])");
   // Goes through "fast", which is the same provider as the default one, so the usage is booked
   // under Main.
   json_decref(GetLLMProviderOfSlot("fast")->chat("", messages, nullptr, nullptr));
   json_decref(messages);
   AIUsageCounters usage;
   // Looked up as "MAIN" though configured as "Main": letter case does not matter. An unknown name
   // gives false, as checked below.
   ASSERT_TRUE(GetLLMProviderUsage(L"MAIN", &usage));
   EXPECT_EQ(usage.totalRequests, 1u);
   EXPECT_EQ(usage.tokensIn, 10u);
   EXPECT_EQ(GetAIUsage().tokensOut - totalsBefore.tokensOut, 5u);
   EXPECT_FALSE(GetLLMProviderUsage(L"nobody", &usage));

   Table table;
   GetLLMProvidersTable(&table);
   ASSERT_EQ(table.getNumRows(), 2);
   // Columns are addressed by number here, so inserting one before the fourth would shift these
   // checks.
   EXPECT_STREQ(table.getColumnDefinition(3)->getDisplayName(), L"Total Requests");
   EXPECT_EQ(table.getColumnDataType(3), 8);
   EXPECT_STREQ(table.getAsString(0, 0), L"Main");
   EXPECT_STREQ(table.getAsString(0, 1), L"OpenAI");
   EXPECT_STREQ(table.getAsString(0, 3), L"1");

   CapturingConsole slots;
   ShowAIProviderSlots(&slots);
   EXPECT_NE(slots.output.find(L" fast            | Main\n"), std::wstring::npos) << slots.output;
   EXPECT_NE(slots.output.find(L" guard           | local\n"), std::wstring::npos);
   // A slot without a provider is still listed, in yellow; the escape sequence after the text
   // resets the colour.
   EXPECT_NE(slots.output.find(L" analytical      | \x1b[33mnot defined\x1b[0m\n"), std::wstring::npos);

   json_t *stats = Parse(GetLLMProviderStatsAsJson());
   EXPECT_EQ(json_array_size(stats), 2u);
   json_decref(stats);
}
} // namespace
