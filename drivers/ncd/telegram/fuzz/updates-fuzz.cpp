// Feeds arbitrary getUpdates answers to what the Telegram driver learns
// from them: each update's message (or channel post) goes to the chat
// registry, which saves what it learns to a storage in memory. Every chat
// is filed under its own name, its record reads back as written, and what
// the storage gives back after a restart is what the registry holds.
#include "memory-storage.h"
#include "telegram-driver.h"

#include <jansson.h>

#include <cstdlib>
#include <string>

namespace
{
void Learn(json_t *update, TelegramChatRegistry *chats, MemoryStorage *storage)
{
   json_t *message, *chat;
   std::string type;
   if (FindTelegramUpdateMessage(update, &message, &chat, &type))
      LearnTelegramChat(chats, storage, message, chat, type.c_str());
}

void CheckRecords(const TelegramChatRegistry &chats)
{
   for (const auto &entry : chats)
   {
      TelegramChat read;
      ParseChatRecord(FormatChatRecord(entry.second).c_str(), &read);
      if ((entry.first != entry.second.name) || (read.name != entry.second.name) || (read.firstName != entry.second.firstName) ||
          (read.lastName != entry.second.lastName))
         abort();
   }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   json_error_t error;
   json_t *document = json_loadb(reinterpret_cast<const char *>(data), size, 0, &error);
   json_t *updates = json_object_get(document, "result");
   TelegramChatRegistry chats;
   MemoryStorage storage;
   for (size_t i = 0; i < json_array_size(updates); i++)
      Learn(json_array_get(updates, i), &chats, &storage);
   json_decref(document);
   CheckRecords(chats);

   TelegramChatRegistry restored;
   RestoreChats(&storage, &restored);
   for (const auto &entry : restored)
   {
      auto held = chats.find(entry.first);
      if ((held == chats.end()) || (held->second.id != entry.second.id))
         abort();
   }
   return 0;
}
