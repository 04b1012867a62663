// AI-1, the chat loop's overhead: 50 chats, each with 200 functions and a
// history of 100 turns, send one request apiece to the tests' language-model
// service on 127.0.0.1, which answers at once; beside them a plain libcurl
// client posts the same recorded request bodies, one handle per request, to
// the same service. Goal: the chats reach at least 0.5 of the plain
// client's requests per second (the median of interleaved runs).
//   ai-chat-bench [benchmark options]
#include "bench-core-main.h"
#include "bench-median-reporter.h"
#include "fake-llm-server.h"

#include <ovcore-ai-chats.h>
#include <ovcore-ai-functions.h>
#include <ovcore-ai-providers.h>

#include <curl/curl.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int CHATS = 50;
constexpr int FUNCTIONS = 200;
constexpr int HISTORY_TURNS = 100;
constexpr int REPETITIONS = 5;
constexpr double RATIO_GOAL = 0.5;

std::unique_ptr<FakeLLMServer> s_service;
std::vector<std::unique_ptr<Chat>> s_chats;
std::vector<std::string> s_recordedBodies;
bool s_answersRight = true;

void RegisterFunctions()
{
   for (int i = 0; i < FUNCTIONS; i++)
   {
      std::string name = "bench-function-" + std::to_string(i);
      RegisterAIAssistantFunction(name.c_str(), "Reads one part of the monitored network for the benchmark",
                                  {{"object", "ID or name of the object"}, {"from", "Start of the period"}, {"ids", "Items", "array", "integer"}},
                                  [](json_t *, uint32_t) { return std::string("[]"); }, true);
   }
}

void MakeChats()
{
   for (int c = 0; c < CHATS; c++)
   {
      auto chat = std::make_unique<Chat>(nullptr, nullptr, 0, nullptr, false, true);
      for (int t = 0; t < HISTORY_TURNS; t++)
         chat->addMessage((t % 2 == 0) ? "user" : "assistant", "What is the state of the core switches and their uplinks right now?");
      s_chats.push_back(std::move(chat));
   }
}

void ChatRequests(benchmark::State &state)
{
   for (auto _ : state)
   {
      for (auto &chat : s_chats)
      {
         char *answer = chat->sendRequest("And now?", nullptr);
         s_answersRight = s_answersRight && (answer != nullptr);
         free(answer);
      }
      state.PauseTiming();
      s_service->clear();
      state.ResumeTiming();
   }
}

size_t DiscardBody(char *, size_t size, size_t count, void *)
{
   return size * count;
}

void PlainClient(benchmark::State &state)
{
   std::string url = s_service->url("/v1/chat/completions");
   for (auto _ : state)
   {
      for (const std::string &body : s_recordedBodies)
      {
         CURL *curl = curl_easy_init();
         curl_slist *headers = curl_slist_append(nullptr, "Content-Type: application/json");
         curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
         curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
         curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
         curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, DiscardBody);
         s_answersRight = s_answersRight && (curl_easy_perform(curl) == CURLE_OK);
         curl_slist_free_all(headers);
         curl_easy_cleanup(curl);
      }
      state.PauseTiming();
      s_service->clear();
      state.ResumeTiming();
   }
}

// One round of the chats before timing: the model limits are fetched and
// the request bodies the plain client posts are recorded.
void RecordBodies()
{
   for (auto &chat : s_chats)
      free(chat->sendRequest("And now?", nullptr));
   for (const FakeLLMRequest &request : s_service->requests())
      if (request.method == "POST")
         s_recordedBodies.push_back(request.body);
   s_service->clear();
}

bool s_goalMet = false;

void PrintFigures(const MedianTimeReporter &reporter)
{
   double chats = reporter.median("AI-1/chat-requests");
   double plain = reporter.median("AI-1/plain-libcurl");
   double ratio = (chats > 0) ? plain / chats : 0;
   s_goalMet = (ratio >= RATIO_GOAL) && s_answersRight && (s_recordedBodies.size() == CHATS);
   printf("\nAI-1: %d chat requests (%d functions, %d-turn history): %.2f ms; the same bodies by plain libcurl: %.2f ms; "
          "requests/s ratio %.3f (goal at least %.1f: %s)%s\n",
          CHATS, FUNCTIONS, HISTORY_TURNS, chats, plain, ratio, RATIO_GOAL, s_goalMet ? "met" : "MISSED",
          s_answersRight ? "" : "; a request failed");
}
} // namespace

int BenchMain(int argc, char **argv)
{
   curl_global_init(CURL_GLOBAL_ALL);
   s_service = std::make_unique<FakeLLMServer>();
   if (!s_service->isRunning())
   {
      fprintf(stderr, "cannot start the language-model service\n");
      return 1;
   }
   s_service->setModelInfo("/v1/models", R"({"data": []})");
   ConfigureTestProviders("[AI/Provider/bench]\nURL = " + s_service->url("/v1/chat/completions") + "\n");
   RegisterFunctions();
   MakeChats();
   RecordBodies();
   int result = RunMedianCases(argc, argv, {{"AI-1/chat-requests", ChatRequests}, {"AI-1/plain-libcurl", PlainClient}}, 1, REPETITIONS,
                               PrintFigures);
   s_chats.clear();
   s_service.reset();
   return (result == 0 && s_goalMet) ? 0 : 1;
}
