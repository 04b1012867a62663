// The XMPP chat bot: a driver of its own whose connection thread hands
// incoming chat messages to the bot's sink, answering with plain text.
#include "xmpp-driver.h"

#include <ovmarkdown.h>
#include <ovstring.h>
#include <ovtypes.h>
#include <ovunicode-string.h>

#include <string>

namespace
{
class XmppChatBot : public ChatBotDriver
{
   XmppDriver *m_driver;

 public:
   explicit XmppChatBot(XmppDriver *driver) : m_driver(driver) {}
   ~XmppChatBot() override { delete m_driver; }

   bool setMessageSink(ChatBotMessageSink *sink) override
   {
      m_driver->setMessageSink(sink);
      return true;
   }
   void stop() override { m_driver->stop(); }
   bool sendMessage(const char *recipient, const char *text, bool isMarkdown, const GeoLocation &) override;
   // Chat messages carry no buttons: the server asks with a numbered text.
   bool sendMessageWithChoices(const char *, const char *, const StringList *, uint64_t) override { return false; }
   bool checkHealth() override { return m_driver->checkHealth(); }
};

bool XmppChatBot::sendMessage(const char *recipient, const char *text, bool isMarkdown, const GeoLocation &)
{
   if (!isMarkdown)
      return m_driver->sendText(recipient, text) == 0;
   std::string converted = WideToUTF8(MarkdownToPlainText(String(text).cstr()).cstr());
   return m_driver->sendText(recipient, converted.c_str()) == 0;
}
} // namespace

NCD_EXPORT ChatBotDriver *NcdCreateChatBotInstance(Config *config, NCDriverStorageManager *)
{
   XmppDriver *driver = XmppDriver::createInstance(config);
   return (driver != nullptr) ? new XmppChatBot(driver) : nullptr;
}
