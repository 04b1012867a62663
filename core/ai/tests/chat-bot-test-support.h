// What the chat bot tests share: the notification drivers of the test
// library folder loaded once (the test driver registers its chat bot
// factory under "TEST"), the "MAIN" pool the bots reply from, and the
// service's side of the test driver: the calls its bots made and the
// messages and choices played into them.
#pragma once

#include <jansson.h>

#include <cstdint>
#include <string>
#include <vector>

// Once per process.
void StartChatBotTestDrivers();

// The calls of the test driver's bots with the configuration Key, without
// the key: "start", "stop", "send|recipient|text|markdown flag",
// "choices|recipient|text|options|question id".
std::vector<std::string> ChatCalls(const std::string &key);
void ClearChatCalls();
// Polls (bounded) until the bot has made count calls; false otherwise.
bool WaitForChatCalls(const std::string &key, size_t count);

// False when no running bot has the key.
bool PlayMessage(const char *key, const char *peerId, const char *text, const char *peerName = "someone");
bool PlayChoice(const char *key, const char *peerId, uint64_t questionId, int option);
bool SetBotHealthy(const char *key, bool healthy);

// The bot's JSON form with its configuration, null when there is none.
json_t *BotJson(const wchar_t *name);
// Deletes every bot the registry holds.
void DeleteAllChatBots();
