// The Telegram chat registry's storage: one "Chat.<id>" entry per chat whose
// record counts its texts in UTF-16 code units (the form the stored entries
// have always had), and one "Topic.<chat>.<topic>" entry per forum topic.
#include "telegram-driver.h"

#include <ovlog.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The length in bytes of the UTF-8 sequence that starts with this byte.
size_t SequenceLength(unsigned char lead)
{
   return (lead < 0xC0) ? 1 : (lead < 0xE0) ? 2 : (lead < 0xF0) ? 3 : 4;
}

// Characters above the basic plane take two UTF-16 code units.
size_t Utf16Length(const std::string &text)
{
   size_t units = 0;
   for (size_t i = 0; i < text.size();)
   {
      size_t length = SequenceLength(static_cast<unsigned char>(text[i]));
      units += (length == 4) ? 2 : 1;
      i += length;
   }
   return units;
}

// The bytes of the first `units` UTF-16 code units of text; npos when the
// text is shorter.
size_t BytesOfUtf16Units(const char *text, size_t units)
{
   size_t bytes = 0;
   while (units > 0)
   {
      if (text[bytes] == 0)
         return std::string::npos;
      size_t length = SequenceLength(static_cast<unsigned char>(text[bytes]));
      if (length == 4 && units < 2)
         return std::string::npos;
      for (size_t i = 1; i < length; i++)
         if (text[bytes + i] == 0)
            return std::string::npos;
      units -= (length == 4) ? 2 : 1;
      bytes += length;
   }
   return bytes;
}

// One "<n>/<text>" field; an unreadable one is empty and consumes nothing.
std::string ParseField(const char **cursor)
{
   char *end;
   long long units = strtoll(*cursor, &end, 10);
   if (end == *cursor || units < 0 || *end != '/')
      return std::string();
   size_t bytes = BytesOfUtf16Units(end + 1, static_cast<size_t>(units));
   if (bytes == std::string::npos)
      return std::string();
   std::string field(end + 1, bytes);
   *cursor = end + 1 + bytes;
   return field;
}

std::string ChatEntryName(int64_t id)
{
   char name[32];
   snprintf(name, sizeof(name), "Chat.%" PRId64, id);
   return name;
}

std::string TopicEntryName(int64_t chatId, int64_t topicId)
{
   char name[64];
   snprintf(name, sizeof(name), "Topic.%" PRId64 ".%" PRId64, chatId, topicId);
   return name;
}

void RestoreChat(const char *name, const char *value, TelegramChatRegistry *chats)
{
   TelegramChat chat;
   chat.id = strtoll(name + 5, nullptr, 10);
   ParseChatRecord(value, &chat);
   if (chat.id == 0 || chat.name.empty())
   {
      ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 3, L"Error loading chat object from storage entry \"%hs\" = \"%hs\"", name, value);
      return;
   }
   ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 6, L"Loaded chat object %hs = %" PRId64, chat.name.c_str(), chat.id);
   (*chats)[chat.name] = chat;
}

void RestoreTopic(const char *name, const char *value, TelegramChatRegistry *chats)
{
   char *end;
   int64_t chatId = strtoll(name + 6, &end, 10);
   if (end == name + 6 || *end != '.')
   {
      ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 3, L"Error loading topic object from storage entry \"%hs\" = \"%hs\"", name, value);
      return;
   }
   for (auto &entry : *chats)
   {
      if (entry.second.id != chatId)
         continue;
      entry.second.topics[value] = strtoll(end + 1, nullptr, 10);
      ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 6, L"Loaded topic object %hs = %hs for chat %hs", value, end + 1, entry.first.c_str());
      return;
   }
   ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 3, L"Error loading topic object from storage entry \"%hs\" = \"%hs\" (chat object not found)", name,
                   value);
}
} // namespace

std::string FormatChatRecord(const TelegramChat &chat)
{
   std::string record;
   for (const std::string *field : {&chat.firstName, &chat.lastName, &chat.name})
      record += std::to_string(Utf16Length(*field)) + "/" + *field;
   return record;
}

void ParseChatRecord(const char *value, TelegramChat *chat)
{
   const char *cursor = value;
   chat->firstName = ParseField(&cursor);
   chat->lastName = ParseField(&cursor);
   chat->name = ParseField(&cursor);
}

void TelegramChat::save(NCDriverStorageManager *storage) const
{
   if (storage == nullptr)
      return;
   storage->set(ChatEntryName(id).c_str(), FormatChatRecord(*this).c_str());
   for (const auto &topic : topics)
      storage->set(TopicEntryName(id, topic.second).c_str(), topic.first.c_str());
}

void TelegramChat::remove(NCDriverStorageManager *storage) const
{
   if (storage == nullptr)
      return;
   storage->clear(ChatEntryName(id).c_str());
   for (const auto &topic : topics)
      storage->clear(TopicEntryName(id, topic.second).c_str());
}

void RestoreChats(NCDriverStorageManager *storage, TelegramChatRegistry *chats)
{
   if (storage == nullptr)
      return;
   // One read of the storage: a topic names its chat, so topics wait
   // until every chat is known.
   std::vector<std::pair<std::string, std::string>> topics;
   storage->getAll([chats, &topics](const char *name, const char *value) {
      if (strncmp(name, "Chat.", 5) == 0)
         RestoreChat(name, value, chats);
      else if (strncmp(name, "Topic.", 6) == 0)
         topics.emplace_back(name, value);
   });
   for (const auto &topic : topics)
      RestoreTopic(topic.first.c_str(), topic.second.c_str(), chats);
}
