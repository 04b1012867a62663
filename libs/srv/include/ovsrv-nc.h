// Notification channel drivers: what a driver library (".ncd" in the "ncdrv"
// folder of the server's library folder) exports, the driver class it
// implements and the records that cross the interface. A driver library
// exports
//   NCD_EXPORT const int32_t NcdAPIVersion = NCD_API_VERSION;
//   NCD_EXPORT const char *NcdName = "...";
//   NCD_EXPORT NCDriver *NcdCreateInstance(Config *, NCDriverStorageManager *);
//   NCD_EXPORT const NCConfigurationTemplate *NcdGetConfigurationTemplate();
// and, when it can also serve as a chat bot,
//   NCD_EXPORT ChatBotDriver *NcdCreateChatBotInstance(Config *, NCDriverStorageManager *);
// Drivers are built apart from the server, so the order and types of the
// virtual operations and of the records' fields are part of the interface.
//
// A driver library finds the libraries it depends on through its own run
// path: build it with "$ORIGIN" in its RPATH when they sit beside it.
//
// Ownership: the Config handed to the factory lives only during the call;
// the storage manager stays the channel's. An NCMessage is valid only during
// send; a driver copies what it keeps. Texts are UTF-8.
//
// Thread-safety: the server calls send and checkHealth of one driver
// instance one at a time; storage manager calls may come from any thread.
//
// A chat bot driver (ChatBotDriver) carries a conversation both ways: the
// server calls one instance one call at a time, and the driver hands what it
// receives to its ChatBotMessageSink from its own receiving thread, one call
// at a time, passing only direct text messages of other accounts. peerId is
// what sendMessage takes as recipient for the same person.
#pragma once

#include <ovgeolocation.h>
#include <ovuuid.h>

#include <cstdint>
#include <functional>
#include <memory>

class Config;
class Event;
class NetObj;
class StringList;

// A library built for another value is refused.
#define NCD_API_VERSION 7

#define NCD_EXPORT extern "C" __attribute__((visibility("default")))

struct NCMessage
{
   const char *recipient;    // trimmed; may be null for drivers that need none
   const char *subject;      // may be null
   const char *body;         // plain text (Markdown already converted)
   const char *markdownBody; // the Markdown as queued, null for plain text
   const wchar_t *wideRecipient;
   const wchar_t *wideSubject;
   const wchar_t *wideBody;
   const Event *event; // the causing event, or null
   std::shared_ptr<NetObj> object;
   const wchar_t *channelName;
   uuid ruleId;
   GeoLocation geoLocation;
};

struct NCConfigurationTemplate
{
   bool needSubject;   // shown to clients only
   bool needRecipient; // messages without a recipient are dropped when queued
};

// A small persistent name/value store of one channel, so that a driver keeps
// state across restarts. Failures are silent: get answers null, set and
// clear lose the change.
class NCDriverStorageManager
{
 public:
   virtual ~NCDriverStorageManager() = default;

   // A new string the caller frees (MemFree), or null.
   virtual char *get(const char *name) = 0;
   // Once per entry; the strings live only during the call.
   virtual void getAll(std::function<void(const char *name, const char *value)> callback) = 0;
   virtual void set(const char *name, const char *value) = 0;
   virtual void clear(const char *name) = 0;
};

class NCDriver
{
 public:
   virtual ~NCDriver() = default;

   // 0 delivered; negative failed, not to be retried; positive N not
   // delivered now, try again after N seconds.
   virtual int send(const NCMessage &message) = 0;
   // True when the service behind the driver can be used.
   virtual bool checkHealth() = 0;
};

// What a chat bot driver receives. Texts are UTF-8 and live only during the
// call; the sink copies what it keeps and returns at once.
class ChatBotMessageSink
{
 public:
   virtual ~ChatBotMessageSink() = default;

   // peerName is for logging and may be null.
   virtual void onMessage(const char *peerId, const char *peerName, const char *text) = 0;
   // option: the zero-based index of the button pressed for questionId.
   virtual void onChoiceResponse(const char *peerId, uint64_t questionId, int option) = 0;
};

class ChatBotDriver
{
 public:
   // Called only after stop.
   virtual ~ChatBotDriver() = default;

   // Starts receiving into sink; false: the bot cannot start.
   virtual bool setMessageSink(ChatBotMessageSink *sink) = 0;
   // Returns once the receiving threads have ended; no sink call follows.
   virtual void stop() = 0;
   // Markdown text is converted to what the service shows; plain text is
   // escaped where the service renders Markdown. The server's own messages
   // carry an unset location.
   virtual bool sendMessage(const char *recipient, const char *text, bool isMarkdown, const GeoLocation &location) = 0;
   // One button per option (wide strings); the choice returns through
   // onChoiceResponse with questionId. False: not sent or not supported,
   // and the server asks with a numbered text instead.
   virtual bool sendMessageWithChoices(const char *recipient, const char *text, const StringList *options, uint64_t questionId) = 0;
   // True while the service is reachable and the account usable.
   virtual bool checkHealth() = 0;
};

typedef NCDriver *(*NCDriverFactory)(Config *config, NCDriverStorageManager *storage);
typedef ChatBotDriver *(*ChatBotDriverFactory)(Config *config, NCDriverStorageManager *storage);
