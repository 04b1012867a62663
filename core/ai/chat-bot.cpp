// A chat bot's own course: its driver started from the parsed configuration
// and stopped, its health checked, its settings changed and read, and the
// sends into its driver.
#include "chat-bot.h"

#include <ovconfig.h>
#include <ovcp-notify-codes.h>
#include <ovlog.h>
#include <ovstrlist.h>

namespace
{
constexpr size_t DESCRIPTION_LENGTH = 255;
constexpr size_t PROVIDER_SLOT_LENGTH = 31;

uint32_t IdleTimeout(uint32_t seconds)
{
   // A time-out of 0 would end each session at the next check after its last activity, so it
   // stands for the default instead.
   return (seconds != 0) ? seconds : CHAT_BOT_DEFAULT_IDLE_TIMEOUT;
}
} // namespace

// The storage is created from the already cut name, which works because m_name is declared before
// m_storage and so is initialised first. The name must not be null.
ChatBot::ChatBot(const wchar_t *name, const ChatBotSettings &settings)
    : m_name(std::wstring(name).substr(0, CHAT_BOT_NAME_LENGTH)), m_description(settings.description.substr(0, DESCRIPTION_LENGTH)),
      m_driverName(settings.driverName.substr(0, CHAT_BOT_NAME_LENGTH)), m_configuration(settings.configuration),
      m_idleTimeout(IdleTimeout(settings.idleTimeout)), m_providerSlot(settings.providerSlot.substr(0, PROVIDER_SLOT_LENGTH)),
      m_storage(GetChatBotLinks().createStorage(m_name.c_str()))
{
}

std::shared_ptr<ChatBot> ChatBot::create(const wchar_t *name, const ChatBotSettings &settings)
{
   // The constructor is private, so make_shared cannot be used. m_self can be set only once a
   // shared pointer exists, and must be set before any message arrives, because queue drops its
   // tasks without it. Being weak, it does not keep the bot alive.
   std::shared_ptr<ChatBot> bot(new ChatBot(name, settings));
   bot->m_self = bot;
   bot->setUserMappings(settings.userMappings);
   return bot;
}

ChatBot::~ChatBot()
{
   // The driver was given the storage when it was created, so it is deleted first. After stop the
   // pointer is null and the delete does nothing.
   delete m_driver;
   delete m_storage;
}

void ChatBot::setError(const wchar_t *message)
{
   LockGuard lock(m_settingsLock);
   m_errorMessage = message;
}

// Works on copies of the settings, so the settings lock is free while the driver is created and
// started, and setError can take it. Each failure leaves m_driver unset and a message for the
// client to show.
bool ChatBot::start()
{
   std::wstring name, driverName;
   std::string configuration;
   {
      LockGuard lock(m_settingsLock);
      name = m_name;
      driverName = m_driverName;
      configuration = m_configuration;
   }
   ChatBotDriverFactory factory = FindChatBotDriver(driverName.c_str());
   if (factory == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, CHAT_BOT_DEBUG_TAG, L"Cannot find chat bot driver %ls for chat bot %ls", driverName.c_str(), name.c_str());
      setError(L"Cannot find driver");
      return false;
   }
   Config config;
   if (!config.loadConfigFromMemory(configuration.c_str(), configuration.size(), driverName.c_str(), nullptr, true, false))
   {
      ovlog_write_tag(OVLOG_ERROR, CHAT_BOT_DEBUG_TAG, L"Cannot parse driver configuration for chat bot %ls", name.c_str());
      setError(L"Cannot parse driver configuration");
      return false;
   }
   ChatBotDriver *driver = factory(&config, m_storage);
   if (driver == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, CHAT_BOT_DEBUG_TAG, L"Unable to create instance of chat bot driver %ls for chat bot %ls", driverName.c_str(),
                      name.c_str());
      setError(L"Unable to create driver instance");
      return false;
   }
   // From here on the driver may call the sink. It is published in m_driver only after this
   // succeeds, so send does not reach a driver that failed to start.
   if (!driver->setMessageSink(this))
   {
      ovlog_write_tag(OVLOG_ERROR, CHAT_BOT_DEBUG_TAG, L"Unable to start chat bot driver %ls for chat bot %ls", driverName.c_str(), name.c_str());
      setError(L"Unable to start driver");
      delete driver;
      return false;
   }
   {
      LockGuard lock(m_driverLock);
      m_driver = driver;
   }
   setError(L"");
   m_healthy = true;
   ovlog_debug_tag(CHAT_BOT_DEBUG_TAG, 3, L"Chat bot \"%ls\" started (driver %ls)", name.c_str(), driverName.c_str());
   return true;
}

// Does nothing harmful when no driver runs. The sessions stay open, so peers keep their
// conversations across a driver restart; shutdown is what closes them.
void ChatBot::stop()
{
   ChatBotDriver *driver;
   {
      LockGuard lock(m_driverLock);
      driver = m_driver;
      // Clearing the pointer under the lock waits for a send in progress and turns away later
      // ones, so the driver can be stopped and deleted below without holding the lock.
      m_driver = nullptr;
   }
   if (driver != nullptr)
   {
      driver->stop();
      delete driver;
   }
   m_healthy = false;
}

void ChatBot::shutdown()
{
   stop();
   std::unordered_map<std::string, std::shared_ptr<ChatBotSession>> sessions;
   {
      LockGuard lock(m_sessionsLock);
      // The table is emptied in one step and the sessions are closed outside the lock. Workers
      // still running see their sessions as closed and drop their answers.
      sessions.swap(m_sessions);
   }
   for (auto &[peerId, session] : sessions)
      closeSession(*session, "chat bot shutdown");
}

void ChatBot::update(const ChatBotSettings &settings)
{
   bool restart;
   {
      LockGuard lock(m_settingsLock);
      m_description = settings.description.substr(0, DESCRIPTION_LENGTH);
      m_idleTimeout = IdleTimeout(settings.idleTimeout);
      m_providerSlot = settings.providerSlot.substr(0, PROVIDER_SLOT_LENGTH);
      // The new name is cut before the comparison, as the stored one was; otherwise a name longer
      // than 63 characters would differ each time and restart the driver on every update.
      restart = (settings.driverName.substr(0, CHAT_BOT_NAME_LENGTH) != m_driverName) || (settings.configuration != m_configuration);
   }
   if (restart)
   {
      stop();
      {
         LockGuard lock(m_settingsLock);
         // Stored after the old driver has stopped and before start, which reads both values from
         // the members.
         m_driverName = settings.driverName.substr(0, CHAT_BOT_NAME_LENGTH);
         m_configuration = settings.configuration;
      }
      start();
   }
   // Runs for each update, restart or not, and closes just the sessions whose peer lost its user
   // or got another.
   setUserMappings(settings.userMappings);
}

void ChatBot::rename(const wchar_t *newName)
{
   LockGuard lock(m_settingsLock);
   m_name = std::wstring(newName).substr(0, CHAT_BOT_NAME_LENGTH);
   // The storage follows the new name, so what the driver has stored stays with the bot. Driver
   // and sessions go on undisturbed.
   GetChatBotLinks().renameStorage(m_storage, m_name.c_str());
}

void ChatBot::checkHealth()
{
   bool healthy;
   {
      LockGuard lock(m_driverLock);
      healthy = (m_driver != nullptr) && m_driver->checkHealth();
   }
   // The exchange stores the new state and returns the old one in a single step, so clients are
   // notified on a change and not at every check. A bot without a driver counts as unhealthy.
   if (healthy == m_healthy.exchange(healthy))
      return;
   ovlog_debug_tag(CHAT_BOT_DEBUG_TAG, 4, L"Chat bot \"%ls\": health check status changed to %ls", getName().c_str(),
                   healthy ? L"OK" : L"FAILED");
   GetChatBotLinks().notifyClients(NOTIFY_CHAT_BOTS_CHANGED);
}

bool ChatBot::send(const char *recipient, const char *text, bool isMarkdown, const GeoLocation &location)
{
   LockGuard lock(m_driverLock);
   return (m_driver != nullptr) && m_driver->sendMessage(recipient, text, isMarkdown, location);
}

std::wstring ChatBot::getName() const
{
   LockGuard lock(m_settingsLock);
   return m_name;
}

std::wstring ChatBot::getDescription() const
{
   LockGuard lock(m_settingsLock);
   return m_description;
}

ChatBotSettings ChatBot::getSettings() const
{
   ChatBotSettings settings;
   {
      LockGuard lock(m_settingsLock);
      settings.description = m_description;
      settings.driverName = m_driverName;
      settings.configuration = m_configuration;
      settings.idleTimeout = m_idleTimeout;
      settings.providerSlot = m_providerSlot;
   }
   // The settings lock was released by the block above, so the two locks are not nested here.
   // Callers must not hold the settings lock either.
   LockGuard lock(m_sessionsLock);
   for (const auto &[peerId, userId] : m_userMappings)
      settings.userMappings.push_back({peerId, userId});
   return settings;
}
