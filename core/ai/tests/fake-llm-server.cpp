// The tests' language-model service: httplib serves it on its own thread;
// each request is recorded before its scripted reply is sent.
#include "fake-llm-server.h"

#include <ovcore-ai-chats.h>
#include <ovcore-ai-providers.h>

#include <ovconfig.h>

#include <jansson.h>

#include <chrono>

FakeLLMServer::FakeLLMServer(const char *certificate, const char *key) : m_tls(certificate != nullptr)
{
   if (m_tls)
      m_server = std::make_unique<httplib::SSLServer>(certificate, key);
   else
      m_server = std::make_unique<httplib::Server>();
   if (!m_server->is_valid())
      return;
   auto handler = [this](const httplib::Request &request, httplib::Response &response) { handle(request, response); };
   m_server->Get(".*", handler);
   m_server->Post(".*", handler);
   m_port = m_server->bind_to_any_port("127.0.0.1");
   if (m_port <= 0)
   {
      m_port = 0;
      return;
   }
   m_thread = std::thread([this]() { m_server->listen_after_bind(); });
   for (int i = 0; (i < 500) && !m_server->is_running(); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

FakeLLMServer::~FakeLLMServer()
{
   if (m_thread.joinable())
   {
      m_server->stop();
      m_thread.join();
   }
}

std::string FakeLLMServer::url(const char *path) const
{
   return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + path;
}

void FakeLLMServer::queue(FakeLLMReply reply)
{
   std::lock_guard<std::mutex> guard(m_lock);
   m_replies.push_back(std::move(reply));
}

void FakeLLMServer::setDefaultReply(const FakeLLMReply &reply)
{
   std::lock_guard<std::mutex> guard(m_lock);
   m_defaultReply = std::make_unique<FakeLLMReply>(reply);
}

void FakeLLMServer::setModelInfo(const std::string &path, const std::string &body)
{
   std::lock_guard<std::mutex> guard(m_lock);
   m_modelInfo.emplace_back(path, body);
}

std::vector<FakeLLMRequest> FakeLLMServer::requests() const
{
   std::lock_guard<std::mutex> guard(m_lock);
   return m_requests;
}

void FakeLLMServer::clear()
{
   std::lock_guard<std::mutex> guard(m_lock);
   m_requests.clear();
   m_replies.clear();
   m_modelInfo.clear();
}

void FakeLLMServer::handle(const httplib::Request &request, httplib::Response &response)
{
   FakeLLMReply reply;
   bool chatPath = (request.path.find("/chat/completions") != std::string::npos) || (request.path == "/v1/messages") ||
                   (request.path == "/api/chat");
   {
      std::lock_guard<std::mutex> guard(m_lock);
      m_requests.push_back({request.method, request.path, request.body, request.get_header_value("Authorization"),
                            request.get_header_value("x-api-key"), request.get_header_value("anthropic-version"),
                            request.get_header_value("User-Agent")});
      if (!chatPath)
      {
         reply.status = 404;
         reply.body = R"({"error": {"message": "no such model"}})";
         for (const auto &info : m_modelInfo)
            if (info.first == request.path)
               reply = {200, info.second, 0, "application/json"};
      }
      else if (!m_replies.empty())
      {
         reply = m_replies.front();
         m_replies.pop_front();
      }
      else if (m_defaultReply != nullptr)
      {
         reply = *m_defaultReply;
      }
      else
      {
         reply.body = (request.path == "/v1/messages") ? anthropicText({"ok"}) : (request.path == "/api/chat") ? ollamaText("ok") : openAIText("ok");
      }
   }
   if (reply.delayMs > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
   response.status = reply.status;
   response.set_content(reply.body, reply.contentType.c_str());
}

namespace
{
std::string ReleasedJsonText(json_t *document)
{
   char *text = json_dumps(document, JSON_COMPACT);
   std::string result = text;
   free(text);
   json_decref(document);
   return result;
}
} // namespace

std::string FakeLLMServer::openAIText(const char *text, int inputTokens, int outputTokens)
{
   return ReleasedJsonText(json_pack("{s:[{s:{s:s,s:s}}],s:{s:i,s:i}}", "choices", "message", "role", "assistant", "content", text, "usage",
                         "prompt_tokens", inputTokens, "completion_tokens", outputTokens));
}

std::string FakeLLMServer::openAIToolCalls(const std::vector<std::pair<std::string, std::string>> &nameAndArguments)
{
   json_t *calls = json_array();
   int n = 0;
   for (const auto &call : nameAndArguments)
      json_array_append_new(calls, json_pack("{s:s,s:s,s:{s:s,s:s}}", "id", ("call_" + std::to_string(++n)).c_str(), "type", "function",
                                             "function", "name", call.first.c_str(), "arguments", call.second.c_str()));
   return ReleasedJsonText(json_pack("{s:[{s:{s:s,s:n,s:o}}],s:{s:i,s:i}}", "choices", "message", "role", "assistant", "content", "tool_calls", calls,
                         "usage", "prompt_tokens", 20, "completion_tokens", 3));
}

std::string FakeLLMServer::anthropicText(const std::vector<std::string> &texts)
{
   json_t *content = json_array();
   for (const std::string &text : texts)
      json_array_append_new(content, json_pack("{s:s,s:s}", "type", "text", "text", text.c_str()));
   return ReleasedJsonText(json_pack("{s:o,s:{s:i,s:i}}", "content", content, "usage", "input_tokens", 7, "output_tokens", 2));
}

std::string FakeLLMServer::ollamaText(const char *text)
{
   return ReleasedJsonText(json_pack("{s:{s:s,s:s},s:i,s:i}", "message", "role", "assistant", "content", text, "prompt_eval_count", 11, "eval_count", 4));
}

void ConfigureTestProviders(const std::string &ini)
{
   Config config;
   config.loadConfigFromMemory(ini.c_str(), ini.size(), nullptr);
   ConfigureLLMProviders(config);
}

std::string SortedJsonText(json_t *value)
{
   char *text = json_dumps(value, JSON_COMPACT | JSON_SORT_KEYS | JSON_ENCODE_ANY);
   std::string result = (text != nullptr) ? text : "null";
   free(text);
   return result;
}

uint64_t WaitForAIQuestion(const Chat &chat)
{
   for (int i = 0; i < 500; i++)
   {
      json_t *question = chat.getPendingQuestion();
      if (question != nullptr)
      {
         uint64_t id = json_integer_value(json_object_get(question, "id"));
         json_decref(question);
         return id;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
   }
   return 0;
}

void SetTestLLMAnswer(const char *answer, int delayMs)
{
   static FakeLLMServer *service = nullptr;
   if (answer == nullptr)
   {
      ResetLLMProviders();
      return;
   }
   if (service == nullptr)
   {
      service = new FakeLLMServer();
      service->setModelInfo("/v1/models", R"({"data": []})");
   }
   service->setDefaultReply({200, FakeLLMServer::openAIText(answer), delayMs});
   ConfigureTestProviders("[AI/Provider/answers]\nURL = " + service->url("/v1/chat/completions") + "\n");
}
