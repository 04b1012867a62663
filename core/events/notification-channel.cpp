// A notification channel: its driver and texts, its worker thread delivering each message
// with retries, failures reported as events, its send status, counts and health check.
#include "notification-channel.h"

#include "retry-wait.h"

#include "ovcore-ai.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-channel-status.h"
#include "ovcore-kernel-client-notifications.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-ha.h"

#include <ovcp-notify-codes.h>
#include <ovlog.h>
#include <ovmarkdown.h>
#include <ovshutdown.h>
#include <ovtime.h>
#include <ovunicode.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace
{
constexpr size_t MAX_ERROR_MESSAGE = 1023;
// Negative on purpose of attempt(), which takes positive results as retry delays: a missing driver
// fails at once.
constexpr int NO_DRIVER = -99;

// Shared by all channels, so a replacement through SetNotificationRetryWait() applies to each of
// them.
RetryWait s_retryWait;

// The texts of one delivery attempt, alive while the driver is called.
class DeliveryTexts
{
   // UTF-8 copies owned by this object and released in its destructor, which is why copying is
   // deleted: two owners would free them twice.
   char *m_recipient;
   char *m_subject;
   char *m_body;
   char *m_markdownBody = nullptr;
   String m_plainBody;

 public:
   explicit DeliveryTexts(const NotificationMessage &message)
       : m_recipient(UTF8StringFromWideString(message.recipient)), m_subject(UTF8StringFromWideString(message.subject))
   {
      if (message.markdown)
      {
         // A markdown message gives the driver both forms, plain text as the body and the original
         // as markdownBody. For other messages markdownBody stays null.
         m_plainBody = MarkdownToPlainText(message.body);
         m_body = UTF8StringFromWideString(m_plainBody);
         m_markdownBody = UTF8StringFromWideString(message.body);
      }
      else
      {
         m_body = UTF8StringFromWideString(message.body);
      }
   }
   DeliveryTexts(const DeliveryTexts &) = delete;
   DeliveryTexts &operator=(const DeliveryTexts &) = delete;
   ~DeliveryTexts()
   {
      MemFree(m_recipient);
      MemFree(m_subject);
      MemFree(m_body);
      MemFree(m_markdownBody);
   }

   // Passes pointers, not copies, so this object and the message must both outlive every use of
   // the filled structure.
   void fill(NCMessage *out, const NotificationMessage &message) const
   {
      out->recipient = m_recipient;
      out->subject = m_subject;
      out->body = m_body;
      out->markdownBody = m_markdownBody;
      out->wideRecipient = message.recipient;
      out->wideSubject = message.subject;
      out->wideBody = message.markdown ? m_plainBody.cstr() : message.body;
   }
};
} // namespace

// Lays the texts end to end with their terminators. For "ab", null and "xyz" the block holds 3 + 0
// + 4 = 7 characters: recipient at offset 0, body at 3, and subject left null.
NotificationMessage::NotificationMessage(const wchar_t *recipient, const wchar_t *subject, const wchar_t *body)
{
   const wchar_t *texts[] = {recipient, subject, body};
   for (const wchar_t *text : texts)
      m_textsLength += (text != nullptr) ? wcslen(text) + 1 : 0;
   // At least one character, so that three null texts do not ask for an allocation of size zero.
   m_texts = static_cast<wchar_t *>(MemAlloc(std::max<size_t>(m_textsLength, 1) * sizeof(wchar_t)));
   wchar_t *next = m_texts;
   // In the same order as texts above. The parameters hide the members of the same name, hence
   // this->.
   wchar_t **fields[] = {&this->recipient, &this->subject, &this->body};
   for (int i = 0; i < 3; i++)
   {
      if (texts[i] == nullptr)
         continue;
      size_t length = wcslen(texts[i]) + 1;
      memcpy(next, texts[i], length * sizeof(wchar_t));
      *fields[i] = next;
      next += length;
   }
}

NotificationMessage::~NotificationMessage()
{
   // The three texts may lie inside the shared block or be allocations of their own after
   // setText(); freeText() tells them apart by address.
   freeText(recipient);
   freeText(subject);
   freeText(body);
   MemFree(ruleDescription);
   MemFree(m_texts);
   delete event;
}

void NotificationMessage::freeText(wchar_t *text)
{
   // A pointer into the shared block is not the start of an allocation, so freeing it would
   // corrupt the heap. The block is released as a whole in the destructor.
   if (!isShared(text))
      MemFree(text);
}

void NotificationMessage::setText(wchar_t **field, const wchar_t *value)
{
   // The old text is released before the new one is copied, so value must not point into a text
   // the field itself was given by setText().
   freeText(*field);
   *field = MemCopyStringW(value);
}

void SetNotificationRetryWait(std::function<bool(uint32_t seconds)> wait)
{
   s_retryWait.replace(std::move(wait));
}

// Takes over the driver, the storage manager and the configuration string, which the destructor
// releases. The configuration template is just referenced and has to outlive the channel.
NotificationChannel::NotificationChannel(NCDriver *driver, NCDriverStorageManager *storageManager, const wchar_t *name,
                                         const wchar_t *description, const wchar_t *driverName, char *configuration,
                                         const NCConfigurationTemplate *configurationTemplate, const wchar_t *errorMessage,
                                         bool providedByChatBot)
    : m_driver(driver), m_name(String(name).left(NC_NAME_LENGTH)), m_description(String(description).left(NC_DESCRIPTION_LENGTH)),
      m_driverName(String(driverName).left(NC_NAME_LENGTH)), m_configuration(configuration),
      m_configurationTemplate(configurationTemplate), m_errorMessage(String(errorMessage).left(MAX_ERROR_MESSAGE)),
      m_storageManager(storageManager), m_providedByChatBot(providedByChatBot), m_throttling(ThrottlingConfig::read())
{
   if (m_throttling.hasChannelLimit())
      m_channelBucket = std::make_unique<TokenBucket>(m_throttling.channelBurst, m_throttling.channelRate);
   int64_t now = GetMonotonicClockTime();
   // Counting from now keeps the worker's first pass from running all the periodic jobs at once.
   m_lastDigestFlush = now;
   m_lastBucketCleanup = now;
   m_lastSettingsCheck = now;
   // Started last, because the worker reads the members set above as soon as it runs.
   m_workerThread = ThreadCreateEx([this] { workerThread(); });
}

NotificationChannel::~NotificationChannel()
{
   // The worker must have ended before the driver is deleted, as it may be inside a send.
   stopWorker();
   delete m_driver;
   delete m_storageManager;
   MemFree(m_configuration);
}

// Both steps are needed: the queue's shutdown mode ends the taking of messages, while the
// condition ends a wait between delivery attempts.
void NotificationChannel::requestStop()
{
   m_queue.setShutdownMode();
   m_stopped.set();
}

void NotificationChannel::stopWorker()
{
   requestStop();
   if (m_workerThread != INVALID_THREAD_HANDLE)
   {
      ThreadJoin(m_workerThread);
      // Resetting the handle lets stopWorker() be called again, as the destructor does after an
      // explicit stop, without joining twice.
      m_workerThread = INVALID_THREAD_HANDLE;
   }
}

String NotificationChannel::getName() const
{
   LockGuard lock(m_nameLock);
   return m_name;
}

void NotificationChannel::setName(const wchar_t *name)
{
   LockGuard lock(m_nameLock);
   m_name = String(name).left(NC_NAME_LENGTH);
}

void NotificationChannel::setDescription(const wchar_t *description)
{
   m_description = String(description).left(NC_DESCRIPTION_LENGTH);
}

String NotificationChannel::getErrorMessage() const
{
   LockGuard lock(m_errorLock);
   return m_errorMessage;
}

// Clients hear of a change only, so a run of equal failures notifies once.
void NotificationChannel::setSendStatus(int32_t status, const wchar_t *errorMessage)
{
   {
      LockGuard lock(m_errorLock);
      if (m_sendStatus == status && wcscmp(m_errorMessage, errorMessage) == 0)
         return;
      // The status is 1 after a successful send or a newly made driver, 2 after a failure, and 0
      // until either has happened.
      m_sendStatus = status;
      m_errorMessage = errorMessage;
   }
   // Sent after the error lock is released, so sessions are not notified with the lock held.
   NotifyClientSessions(NOTIFY_CHANNELS_CHANGED, 0, getName());
}

void NotificationChannel::driverCreated()
{
   if (m_sendStatus != 1)
      setSendStatus(1, L"");
}

void NotificationChannel::driverFailed()
{
   setSendStatus(2, L"Driver not initialized");
}

void NotificationChannel::replaceDriver(NCDriver *driver, const NCConfigurationTemplate *configurationTemplate, const wchar_t *driverName,
                                        const char *configuration)
{
   // Waits for a send or health check in progress, so the old driver is not deleted while in use.
   // The new driver may be null, in which case sends fail with NO_DRIVER.
   LockGuard lock(m_driverLock);
   delete m_driver;
   m_driver = driver;
   m_configurationTemplate = configurationTemplate;
   m_driverName = String(driverName).left(NC_NAME_LENGTH);
   // The old string goes before the new one is copied, so the caller must not pass the pointer it
   // got from getConfiguration().
   MemFree(m_configuration);
   m_configuration = MemCopyStringA(configuration);
}

void NotificationChannel::workerThread()
{
   String name = getName();
   ovlog_debug_tag(NC_DEBUG_TAG, 2, L"Worker thread for channel \"%ls\" started", name.cstr());
   while (true)
   {
      // Null after about a second without messages. The loop still goes through the periodic work
      // below, so digests go out on an idle channel too.
      NotificationMessage *message = takeNextMessage();
      // The marker is no real message and must be neither read nor deleted.
      if (message == ObjectQueue<NotificationMessage>::stopMarker())
         break;
      // The message may be null here, which delete accepts.
      if (HACheckFence())
      {
         delete message;
         break;
      }
      // Settings come first, so the flush and the rate limits that follow work with the current
      // values.
      checkThrottlingSettings();
      flushDigests();
      cleanUpRecipientBuckets();
      if (message == nullptr)
         continue;

      // Read again for each message, since the channel can be renamed while the worker runs.
      name = getName();
      ovlog_debug_tag(NC_DEBUG_TAG, 6, L"Message to \"%ls\" via channel \"%ls\" dequeued", message->recipientKey(), name.cstr());
      if (IsShutdownInProgress())
      {
         ovlog_debug_tag(NC_DEBUG_TAG, 5, L"Message to \"%ls\" via channel \"%ls\" dropped due to server shutdown", message->recipientKey(),
                         name.cstr());
         delete message;
         // Continues rather than ends, so the messages still queued are dropped one by one until
         // the stop marker arrives.
         continue;
      }
      if (message->digest != nullptr)
         BuildDigestText(message, name, [](const char *prompt) { return QueryAIAssistant(prompt, nullptr, "fast", false, 0); });
      else if (!passesRateLimits(message))
         continue;
      deliver(message);
   }
   ovlog_debug_tag(NC_DEBUG_TAG, 2, L"Worker thread for channel \"%ls\" stopped", name.cstr());
}

// A worker that slept at every empty queue would have every caller pay for
// waking it; one that looks again for a moment first finds the next message
// of a busy stream without being woken.
NotificationMessage *NotificationChannel::takeNextMessage()
{
   auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
   do
   {
      NotificationMessage *message = m_queue.get();
      if (message != nullptr)
         return message;
      std::this_thread::yield();
   } while (std::chrono::steady_clock::now() < until);
   // After 200 microseconds of looking, the worker blocks for up to 1000 ms, which bounds how late
   // the periodic work can be.
   return m_queue.getOrBlock(1000);
}

bool NotificationChannel::waitBeforeRetry(uint32_t seconds)
{
   return s_retryWait.wait(m_stopped, seconds);
}

// The last result: 0 delivered, else the failure; INT32_MIN when a
// shutdown ended the attempts.
int NotificationChannel::attempt(const NCMessage &message, const NotificationMessage &queued, int retries)
{
   String name = getName();
   while (true)
   {
      int rc;
      {
         // Held for one send, not for the wait between attempts. A replacement can therefore come
         // in during the wait, and the next attempt uses the new driver.
         LockGuard lock(m_driverLock);
         rc = (m_driver != nullptr) ? m_driver->send(message) : NO_DRIVER;
      }
      if (rc == 0)
      {
         ovlog_debug_tag(NC_DEBUG_TAG, 5, L"Message to \"%ls\" successfully sent via channel \"%ls\"", queued.recipientKey(), name.cstr());
         if (m_sendStatus != 1)
            setSendStatus(1, L"");
         return 0;
      }
      // A positive result is the driver's wish to be tried again after that many seconds. The
      // setting counts sends, not repeats: with 3, two results of 10 each lead to a wait and the
      // third is returned as the failure. Both 0 and 1 allow a single send.
      if (rc > 0 && retries >= 2)
      {
         ovlog_debug_tag(NC_DEBUG_TAG, 4, L"Driver error for channel \"%ls\", retrying in %d seconds, %d retries left", name.cstr(), rc,
                         retries - 1);
         if (waitBeforeRetry(static_cast<uint32_t>(rc)))
            return INT32_MIN;
         retries--;
         continue;
      }
      // Reached with a negative result, or with a positive one when the attempts are used up;
      // reportFailure() treats both as a driver error.
      return rc;
   }
}

void NotificationChannel::reportFailure(int rc, const NotificationMessage &message)
{
   String name = getName();
   const wchar_t *errorText;
   if (rc == NO_DRIVER)
   {
      ovlog_debug_tag(NC_DEBUG_TAG, 4, L"No driver for channel \"%ls\", message dropped", name.cstr());
      errorText = L"Driver not initialized";
   }
   else
   {
      ovlog_debug_tag(NC_DEBUG_TAG, 4, L"Driver error for channel \"%ls\", message dropped", name.cstr());
      errorText = L"Driver error";
   }
   setSendStatus(2, errorText);
   m_failureCount++;
   EventBuilder(SYS_NOTIFICATION_FAILURE, GetSystemEventSourceId())
       .param(L"notificationChannelName", name)
       .param(L"recipientAddress", message.recipient)
       .param(L"notificationSubject", message.subject)
       .param(L"notificationMessage", message.body)
       .post();
}

// Takes the message over and deletes it on each path.
void NotificationChannel::deliver(NotificationMessage *message)
{
   // Counted once per message before the outcome is known: retries add nothing, and a digest
   // counts as one.
   m_messageCount++;
   m_lastMessageTime = time(nullptr);

   // Has to live until attempt() returns, as ncMessage points into it.
   DeliveryTexts texts(*message);
   NCMessage ncMessage{};
   texts.fill(&ncMessage, *message);
   String name = getName();
   ncMessage.event = message->event;
   ncMessage.object = message->object;
   ncMessage.channelName = name;
   ncMessage.ruleId = message->ruleId;
   ncMessage.geoLocation = message->geoLocation;

   int rc = attempt(ncMessage, *message, ConfigReadInt(L"NotificationChannels.MaxRetryCount", 30));
   // An interrupted delivery is neither a success nor a failure, so it leaves no log record,
   // failure count or event.
   if (rc == INT32_MIN)
   {
      delete message;
      return;
   }
   if (rc != 0)
      reportFailure(rc, *message);
   WriteNotificationLogRecord(name, *message, rc == 0);
   delete message;
}

void NotificationChannel::checkHealth()
{
   bool healthy;
   String driverName;
   {
      LockGuard lock(m_driverLock);
      healthy = (m_driver != nullptr) && m_driver->checkHealth();
      // Copied under the same lock as the check, so the event names the driver that was checked
      // even if it is replaced right after.
      driverName = m_driverName;
   }
   // Events mark changes only. The status starts as false, so a channel that is healthy at its
   // first check posts an "up" event, while one that is unhealthy from the start posts nothing.
   if (healthy == m_healthCheckStatus)
      return;
   EventBuilder(healthy ? SYS_NOTIFICATION_CHANNEL_UP : SYS_NOTIFICATION_CHANNEL_DOWN, GetSystemEventSourceId())
       .param(L"channelName", getName())
       .param(L"channelDriverName", driverName)
       .post();
   m_healthCheckStatus = healthy;
}

void NotificationChannel::getStatus(NotificationChannelStatus *status) const
{
   // The values are read one after another without a common lock, so counts may be from slightly
   // different moments while the worker is sending.
   status->lastSendSuccessful = (m_sendStatus == 1);
   status->healthCheckPassed = m_healthCheckStatus;
   status->queueSize = getQueueSize();
   status->messageCount = m_messageCount;
   status->failedSendCount = m_failureCount;
   status->digestedCount = m_digestedCount;
   status->lastMessageTime = m_lastMessageTime;
}
