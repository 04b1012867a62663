// The chat bot tests' helpers: the test drivers loaded through the real
// loader, the service's side of the test driver reached through its
// exported calls, and the registry emptied between tests.
#include "chat-bot-test-support.h"

#include "nc-test-support.h"

#include <ovcore-ai-chat-bots.h>
#include <ovcore-ai.h>
#include <ovjson.h>
#include <ovstring.h>
#include <ovthreadpool.h>

#include <cstdlib>

namespace
{
template <typename F> F TestDriverCall(const char *symbol)
{
   return reinterpret_cast<F>(DriverSymbol("test.ncd", symbol));
}
} // namespace

void StartChatBotTestDrivers()
{
   static bool started = false;
   if (started)
      return;
   started = true;
   StartNotificationSubsystem();
   // The monitor thread a restart starts must end before the statics it uses.
   std::atexit(ShutdownChatBots);
   if (ThreadPoolGetByName(L"MAIN") == nullptr)
      ThreadPoolCreate(L"MAIN", 2, 8);
}

std::vector<std::string> ChatCalls(const std::string &key)
{
   std::vector<std::string> all, calls;
   TestDriverCall<void (*)(std::vector<std::string> *)>("TestChatBotCalls")(&all);
   for (const std::string &call : all)
   {
      if (call.compare(0, key.size() + 1, key + "|") == 0)
         calls.push_back(call.substr(key.size() + 1));
   }
   return calls;
}

void ClearChatCalls()
{
   TestDriverCall<void (*)()>("TestChatBotClearCalls")();
}

bool WaitForChatCalls(const std::string &key, size_t count)
{
   return WaitFor([&] { return ChatCalls(key).size() >= count; });
}

bool PlayMessage(const char *key, const char *peerId, const char *text, const char *peerName)
{
   return TestDriverCall<bool (*)(const char *, const char *, const char *, const char *)>("TestChatBotMessage")(key, peerId, peerName, text);
}

bool PlayChoice(const char *key, const char *peerId, uint64_t questionId, int option)
{
   return TestDriverCall<bool (*)(const char *, const char *, uint64_t, int)>("TestChatBotChoice")(key, peerId, questionId, option);
}

bool SetBotHealthy(const char *key, bool healthy)
{
   return TestDriverCall<bool (*)(const char *, bool)>("TestChatBotSetHealthy")(key, healthy);
}

json_t *BotJson(const wchar_t *name)
{
   return GetChatBotByName(name, true);
}

void DeleteAllChatBots()
{
   json_t *bots = GetChatBots(false);
   size_t index;
   json_t *bot;
   json_array_foreach(bots, index, bot)
   {
      String name = json_object_get_text(bot, "name");
      DeleteChatBot(name);
   }
   json_decref(bots);
}
