// The Telegram chat bot: a driver of its own in chat bot mode, whose update
// thread hands private messages and button choices to the bot's sink, and
// questions sent with one inline button per choice.
#include "telegram-driver.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovmarkdown.h>
#include <ovstrlist.h>
#include <ovunicode-string.h>
#include <ovunicode.h>

#include <cinttypes>
#include <cstdio>
#include <string>

namespace
{
json_t *InlineKeyboard(const StringList *choices, uint64_t questionId)
{
   json_t *rows = json_array();
   for (int i = 0; i < choices->size(); i++)
   {
      char data[48];
      snprintf(data, sizeof(data), "%" PRIu64 ":%d", questionId, i);
      json_array_append_new(rows, json_pack("[{s:s, s:s}]", "text", WideToUTF8(choices->get(i)).c_str(), "callback_data", data));
   }
   return json_pack("{s:o}", "inline_keyboard", rows);
}

class TelegramChatBot : public ChatBotDriver
{
   TelegramDriver *m_driver;

 public:
   explicit TelegramChatBot(TelegramDriver *driver) : m_driver(driver) {}
   ~TelegramChatBot() override { delete m_driver; }

   bool setMessageSink(ChatBotMessageSink *sink) override
   {
      m_driver->setMessageSink(sink);
      return true;
   }
   void stop() override { m_driver->stop(); }
   bool sendMessage(const char *recipient, const char *text, bool isMarkdown, const GeoLocation &location) override;
   bool sendMessageWithChoices(const char *recipient, const char *text, const StringList *options, uint64_t questionId) override
   {
      return m_driver->sendQuestion(recipient, text, options, questionId);
   }
   bool checkHealth() override { return m_driver->checkHealth(); }
};

bool TelegramChatBot::sendMessage(const char *recipient, const char *text, bool isMarkdown, const GeoLocation &location)
{
   NCMessage message = {};
   message.recipient = recipient;
   message.subject = "";
   std::string plain;
   if (isMarkdown)
   {
      plain = WideToUTF8(MarkdownToPlainText(String(text).cstr()).cstr());
      message.body = plain.c_str();
      message.markdownBody = text;
   }
   else
   {
      message.body = text;
   }
   message.geoLocation = location;
   return m_driver->send(message) == 0;
}
} // namespace

bool TelegramDriver::sendQuestion(const char *chatId, const char *text, const StringList *choices, uint64_t questionId)
{
   char *html = MarkdownToHTML(text, MARKDOWN_HTML_MESSENGER);
   std::string plain = WideToUTF8(MarkdownToPlainText(String(text).cstr()).cstr());
   bool sent = false;
   for (int attempt = 0; attempt < 2; attempt++)
   {
      bool htmlMode = (attempt == 0) && (html != nullptr);
      json_t *body = json_pack("{s:s, s:s, s:o}", "chat_id", chatId, "text", htmlMode ? html : plain.c_str(), "reply_markup",
                               InlineKeyboard(choices, questionId));
      if (htmlMode)
         json_object_set_new(body, "parse_mode", json_string("HTML"));
      TelegramResult answer = request("sendMessage", body);
      json_decref(body);
      sent = json_is_true(json_object_get(answer.response, "ok"));
      int64_t errorCode = json_object_get_integer_or(answer.response, "error_code", answer.status);
      json_decref(answer.response);
      if (sent)
         break;
      if (errorCode == 400 && htmlMode)
      {
         ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 4, L"Question to chat %hs rejected in HTML mode, resending as plain text", chatId);
         continue;
      }
      ovlog_debug_tag(TELEGRAM_DEBUG_TAG, 4, L"Cannot send question to chat %hs (HTTP response status code %03d)", chatId,
                      static_cast<int>(answer.status));
      break;
   }
   MemFree(html);
   return sent;
}

NCD_EXPORT ChatBotDriver *NcdCreateChatBotInstance(Config *config, NCDriverStorageManager *storage)
{
   if (!StartDriverHttpClient(TELEGRAM_DEBUG_TAG))
      return nullptr;
   TelegramDriver *driver = TelegramDriver::createInstance(config, storage, true);
   return (driver != nullptr) ? new TelegramChatBot(driver) : nullptr;
}
