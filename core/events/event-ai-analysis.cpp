// The event-processing action that hands an event to the AI assistant in
// the background. The rule's instructions are the operator's and go as
// they are; what the event's values make of them, and the event itself,
// reach the model only inside untrusted-data blocks, since syslog, traps
// and agents' events carry text of outside senders. At most one analysis
// per object and instructions waits or runs at a time: events for that
// pair meanwhile are counted and dropped, so a storm costs one request.
#include "ovcore-ai-chats.h"
#include "ovcore-ai.h"
#include "ovcore-events-ai-analysis.h"
#include "ovcore-events-event.h"
#include "ovcore-objects-netobj.h"

#include <ovlog.h>
#include <ovthreadpool.h>
#include <ovunicode.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace
{
const wchar_t EVENT_AI_DEBUG_TAG[] = L"ai.assistant";

std::mutex s_analysesLock;
std::set<std::pair<uint32_t, std::wstring>> s_analyses;
std::atomic<uint64_t> s_droppedAnalyses{0};

std::string EventUtf8(const wchar_t *text)
{
   char *utf8 = UTF8StringFromWideString(text);
   std::string result = utf8;
   MemFree(utf8);
   return result;
}

void RunEventAnalysis(uint64_t eventId, const std::shared_ptr<NetObj> &object, json_t *eventData, const std::string &prompt)
{
   Chat chat(object.get(), eventData, 0, GetAIAutonomousSystemPrompt(), false, true);
   char *answer = chat.sendRequest(prompt.c_str(), nullptr);
   if (answer != nullptr)
      ovlog_debug_tag(EVENT_AI_DEBUG_TAG, 4, L"AI assistant response for event %llu: %hs", static_cast<unsigned long long>(eventId), answer);
   else
      ovlog_debug_tag(EVENT_AI_DEBUG_TAG, 4, L"AI assistant did not return response for event %llu", static_cast<unsigned long long>(eventId));
   free(answer);
}
} // namespace

uint64_t GetDroppedAIEventAnalyses()
{
   return s_droppedAnalyses;
}

void ProcessEventWithAIAssistant(const Event *event, const std::shared_ptr<NetObj> &object, const wchar_t *instructions)
{
   ThreadPool *pool = GetAITaskThreadPool();
   if (pool == nullptr)
   {
      ovlog_debug_tag(EVENT_AI_DEBUG_TAG, 4, L"Cannot process event %llu with AI assistant: AI task thread pool not initialized",
                      static_cast<unsigned long long>(event->getId()));
      return;
   }
   std::pair<uint32_t, std::wstring> key((object != nullptr) ? object->getId() : event->getSourceId(), instructions);
   {
      std::lock_guard<std::mutex> guard(s_analysesLock);
      if (!s_analyses.insert(key).second)
      {
         s_droppedAnalyses++;
         ovlog_debug_tag(EVENT_AI_DEBUG_TAG, 6, L"Event %llu not handed to AI assistant: an analysis for the object and instructions is pending",
                         static_cast<unsigned long long>(event->getId()));
         return;
      }
   }
   std::string prompt = EventUtf8(instructions) + "\n\n" +
                        BuildAIUntrustedDataBlock("The instructions above with the values of the event filled in:",
                                                  EventUtf8(event->expandText(instructions, nullptr).cstr()).c_str());
   json_t *eventData = event->toJson();
   uint64_t eventId = event->getId();
   ThreadPoolExecuteTask(pool,
                         [key, eventId, object, eventData, prompt]()
                         {
                            RunEventAnalysis(eventId, object, eventData, prompt);
                            json_decref(eventData);
                            std::lock_guard<std::mutex> guard(s_analysesLock);
                            s_analyses.erase(key);
                         });
}
