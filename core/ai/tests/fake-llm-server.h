// A language-model service of the tests' own on 127.0.0.1 (a port the
// kernel picks), plain or under TLS: it answers the chat paths of the four
// dialects and their model-information queries with scripted replies, in
// order, and records every request it gets.
#pragma once

#include <httplib.h>
#include <jansson.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct FakeLLMReply
{
   int status = 200;
   std::string body;
   int delayMs = 0;
   std::string contentType = "application/json";
};

struct FakeLLMRequest
{
   std::string method;
   std::string path;
   std::string body;
   std::string authorization;
   std::string apiKey;
   std::string anthropicVersion;
   std::string userAgent;
};

class FakeLLMServer
{
 public:
   // certificate and key: PEM files for a TLS instance, null for plain HTTP.
   explicit FakeLLMServer(const char *certificate = nullptr, const char *key = nullptr);
   ~FakeLLMServer();

   bool isRunning() const { return m_port > 0; }
   std::string url(const char *path) const;
   // Replies for the chat paths, served in order; without one the chat
   // paths answer the default reply of the path's dialect.
   void queue(FakeLLMReply reply);
   // The reply of the chat paths when none is queued; without one each
   // path answers "ok" in its dialect.
   void setDefaultReply(const FakeLLMReply &reply);
   // The answer of the model-information paths (404 until set).
   void setModelInfo(const std::string &path, const std::string &body);
   std::vector<FakeLLMRequest> requests() const;
   void clear();

   // Reply bodies in each dialect's form.
   static std::string openAIText(const char *text, int inputTokens = 10, int outputTokens = 5);
   static std::string openAIToolCalls(const std::vector<std::pair<std::string, std::string>> &nameAndArguments);
   static std::string anthropicText(const std::vector<std::string> &texts);
   static std::string ollamaText(const char *text);

 private:
   void handle(const httplib::Request &request, httplib::Response &response);

   std::unique_ptr<httplib::Server> m_server;
   std::thread m_thread;
   int m_port = 0;
   bool m_tls;
   mutable std::mutex m_lock;
   std::deque<FakeLLMReply> m_replies;
   std::unique_ptr<FakeLLMReply> m_defaultReply;
   std::vector<std::pair<std::string, std::string>> m_modelInfo;
   std::vector<FakeLLMRequest> m_requests;
};

// The value as compact JSON text with sorted keys ("null" for null).
std::string SortedJsonText(json_t *value);

class Chat;
// Waits (bounded) for the chat to ask its user; the question id, or 0.
uint64_t WaitForAIQuestion(const Chat &chat);

// Every query of the assistant answered with this text by a service of the
// process's own, which serves the default provider; null leaves the
// assistant without a provider, so queries fail. Each answer comes
// delayMs after its query, for tests that act while a query is under way.
void SetTestLLMAnswer(const char *answer, int delayMs = 0);

// Sets the provider slots from the text of a configuration file in INI form.
void ConfigureTestProviders(const std::string &ini);
