// The notification channel every chat bot provides under its own name: a
// notification becomes one message to the peer named as recipient, sent
// through the bot's running driver.
#include "chat-bot.h"

#include <string>

namespace
{
class ChatBotChannelDriver : public NCDriver
{
   std::shared_ptr<ChatBot> m_bot;

 public:
   explicit ChatBotChannelDriver(std::shared_ptr<ChatBot> bot) : m_bot(std::move(bot)) {}

   int send(const NCMessage &message) override
   {
      if ((message.recipient == nullptr) || (message.recipient[0] == 0))
         return -1;
      const char *body = (message.markdownBody != nullptr) ? message.markdownBody : ((message.body != nullptr) ? message.body : "");
      std::string text;
      if ((message.subject != nullptr) && (message.subject[0] != 0))
         text = std::string(message.subject) + "\n\n" + body;
      else
         text = body;
      return m_bot->send(message.recipient, text.c_str(), message.markdownBody != nullptr, message.geoLocation) ? 0 : -1;
   }

   bool checkHealth() override { return m_bot->isHealthy(); }
};
} // namespace

NCDriver *CreateChatBotChannelDriver(const std::shared_ptr<ChatBot> &bot)
{
   return new ChatBotChannelDriver(bot);
}
