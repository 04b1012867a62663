// A notification channel: one driver instance, its queue of messages and the
// worker thread that delivers them one at a time, with its rate limits and
// digests. The registry (notification-channel-registry.cpp) owns channels
// through shared references; the destructor stops and joins the worker.
//
// Thread-safety: any thread queues (under the registry lock). Driver calls
// and driver replacement take the driver lock; digests the digest lock; the
// counters are written by the worker alone and read without a lock.
#pragma once

#include "ovcore-events-nc.h"

#include <ovmutex.h>
#include <ovqueue.h>
#include <ovstring.h>
#include <ovthread.h>
#include <ovtokenbucket.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Longest channel or driver name and description kept, in characters.
constexpr size_t NC_NAME_LENGTH = 63;
constexpr size_t NC_DESCRIPTION_LENGTH = 255;

#define NC_DEBUG_TAG L"nc"

struct NotificationChannelStatus;

// One queued notification. Texts may be null. The texts a message is queued
// with share one allocation (texts), so queueing allocates little; a text
// set later through setText is allocated on its own.
struct NotificationMessage
{
   wchar_t *recipient = nullptr;
   wchar_t *subject = nullptr;
   wchar_t *body = nullptr;
   uint32_t eventCode = 0;
   uint64_t eventId = 0;
   uuid ruleId;
   wchar_t *ruleDescription = nullptr;
   Event *event = nullptr;
   std::shared_ptr<NetObj> object;
   // Set only on a digest message.
   std::unique_ptr<std::vector<std::unique_ptr<NotificationMessage>>> digest;
   bool markdown = false;
   GeoLocation geoLocation;
   // Order of arrival at its channel.
   uint64_t sequence = 0;

   NotificationMessage() = default;
   // Recipient, subject and body copied into one allocation.
   NotificationMessage(const wchar_t *recipient, const wchar_t *subject, const wchar_t *body);
   NotificationMessage(const NotificationMessage &) = delete;
   NotificationMessage &operator=(const NotificationMessage &) = delete;
   ~NotificationMessage();

   void setText(wchar_t **field, const wchar_t *value);

   const wchar_t *recipientKey() const { return (recipient != nullptr) ? recipient : L""; }

 private:
   wchar_t *m_texts = nullptr;
   size_t m_textsLength = 0;

   bool isShared(const wchar_t *text) const { return text >= m_texts && text < m_texts + m_textsLength; }
   void freeText(wchar_t *text);
};

// The throttling settings of a channel; rates in messages per second.
struct ThrottlingConfig
{
   int32_t channelBurst = 0;
   double channelRate = 0;
   int32_t recipientBurst = 0;
   double recipientRate = 0;
   int32_t digestThreshold = 0;
   int32_t digestInterval = 0;

   static ThrottlingConfig read();
   bool operator==(const ThrottlingConfig &other) const;
   bool hasChannelLimit() const { return channelBurst > 0 && channelRate > 0; }
   bool hasRecipientLimit() const { return recipientBurst > 0 && recipientRate > 0; }
   bool digestsEnabled() const { return digestThreshold > 0 && digestInterval > 0; }
};

// What the digest text asks of the assistant: the prompt in UTF-8, and a new
// UTF-8 answer (MemFree) or null.
using DigestAssistant = std::function<char *(const char *prompt)>;

// Subject and body of a digest of messages on the channel.
void BuildDigestText(NotificationMessage *digest, const wchar_t *channelName, const DigestAssistant &assistant);
// The assistant's answer without the closing offer of more help.
std::string CutAssistantOffer(const std::string &answer);

class NotificationChannel
{
   NCDriver *m_driver;
   mutable Mutex m_nameLock;
   String m_name;
   String m_description;
   Mutex m_driverLock;
   THREAD m_workerThread = INVALID_THREAD_HANDLE;
   Condition m_stopped{true};
   ObjectQueue<NotificationMessage> m_queue{256, Ownership::True};
   String m_driverName;
   char *m_configuration;
   const NCConfigurationTemplate *m_configurationTemplate;
   mutable Mutex m_errorLock;
   String m_errorMessage;
   NCDriverStorageManager *m_storageManager;
   std::atomic<int32_t> m_sendStatus{0};
   std::atomic<bool> m_healthCheckStatus{false};
   bool m_providedByChatBot;
   std::atomic<bool> m_queueOverflow{false};
   std::atomic<time_t> m_lastMessageTime{0};
   std::atomic<uint32_t> m_messageCount{0};
   std::atomic<uint32_t> m_failureCount{0};
   std::atomic<uint32_t> m_digestedCount{0};
   std::atomic<uint64_t> m_nextSequence{0};

   // Throttling
   Mutex m_throttlingLock; // the settings copy and the channel bucket
   ThrottlingConfig m_throttling;
   std::unique_ptr<TokenBucket> m_channelBucket;
   Mutex m_recipientBucketsLock;
   std::map<std::wstring, std::unique_ptr<TokenBucket>> m_recipientBuckets;
   Mutex m_digestLock;
   std::map<std::wstring, std::unique_ptr<std::vector<std::unique_ptr<NotificationMessage>>>> m_digests;
   int64_t m_lastDigestFlush;
   int64_t m_lastBucketCleanup;
   int64_t m_lastSettingsCheck;

   void workerThread();
   NotificationMessage *takeNextMessage();
   bool waitBeforeRetry(uint32_t seconds);
   void deliver(NotificationMessage *message);
   int attempt(const NCMessage &message, const NotificationMessage &queued, int retries);
   void setSendStatus(int32_t status, const wchar_t *errorMessage);
   void reportFailure(int rc, const NotificationMessage &message);

   void checkThrottlingSettings();
   void flushDigests();
   void cleanUpRecipientBuckets();
   bool passesRateLimits(NotificationMessage *message);
   TokenBucket *recipientBucket(const wchar_t *recipient, const ThrottlingConfig &config);
   bool isDigestActive();
   void absorbIntoDigest(NotificationMessage *message);
   void applyChannelBucket(const ThrottlingConfig &config);

 public:
   NotificationChannel(NCDriver *driver, NCDriverStorageManager *storageManager, const wchar_t *name, const wchar_t *description,
                       const wchar_t *driverName, char *configuration, const NCConfigurationTemplate *configurationTemplate,
                       const wchar_t *errorMessage, bool providedByChatBot);
   NotificationChannel(const NotificationChannel &) = delete;
   NotificationChannel &operator=(const NotificationChannel &) = delete;
   ~NotificationChannel();

   // Queues or drops one message (the checks of queueing); takes it over.
   void queue(NotificationMessage *message);
   void clearQueue() { m_queue.clear(); }
   void checkHealth();
   void getStatus(NotificationChannelStatus *status) const;
   // Switches the queue to shutdown mode, so the worker ends at its next take.
   void requestStop();
   void stopWorker();

   // Replaces the driver under the driver lock; the old one is deleted.
   void replaceDriver(NCDriver *driver, const NCConfigurationTemplate *configurationTemplate, const wchar_t *driverName,
                      const char *configuration);
   void setDescription(const wchar_t *description);
   void setName(const wchar_t *name);
   // Re-reads the throttling settings and adjusts the channel bucket.
   void refreshThrottling();
   void driverCreated();
   void driverFailed();

   String getName() const;
   const String &getDescription() const { return m_description; }
   const String &getDriverName() const { return m_driverName; }
   const char *getConfiguration() const { return m_configuration; }
   const NCConfigurationTemplate *getConfigurationTemplate() const { return m_configurationTemplate; }
   NCDriverStorageManager *getStorageManager() const { return m_storageManager; }
   bool isDriverInitialized() const { return m_driver != nullptr; }
   String getErrorMessage() const;
   int32_t getSendStatus() const { return m_sendStatus; }
   bool getHealthCheckStatus() const { return m_healthCheckStatus; }
   bool isProvidedByChatBot() const { return m_providedByChatBot; }
   time_t getLastMessageTime() const { return m_lastMessageTime; }
   uint32_t getMessageCount() const { return m_messageCount; }
   uint32_t getFailureCount() const { return m_failureCount; }
   uint32_t getQueueSize() const { return static_cast<uint32_t>(m_queue.size()); }
   uint32_t getDigestedCount() const { return m_digestedCount; }
   bool needsRecipient() const { return (m_configurationTemplate == nullptr) || m_configurationTemplate->needRecipient; }
};

// Replaces the waits between delivery attempts (seconds); true ends the
// attempts as a shutdown would. An empty function restores the real waits.
void SetNotificationRetryWait(std::function<bool(uint32_t seconds)> wait);

// The driver registry
struct NCDriverDescriptor
{
   NCDriverFactory factory;
   const NCConfigurationTemplate *configurationTemplate;
   bool parseConfiguration;
   String name;
};

const NCDriverDescriptor *FindNotificationChannelDriver(const wchar_t *name);
void ForEachNotificationChannelDriver(const std::function<void(const NCDriverDescriptor &)> &callback);

// The outcome of making a driver for a channel.
enum class DriverCreation
{
   CREATED,
   NO_SUCH_DRIVER,
   BAD_CONFIGURATION,
   FACTORY_FAILED
};
DriverCreation CreateChannelDriver(const wchar_t *driverName, const char *configuration, NCDriverStorageManager *storageManager,
                                   NCDriver **driver, const NCConfigurationTemplate **configurationTemplate);

// The storage manager's channel name follows a rename.
void RenameNCDriverStorageManager(NCDriverStorageManager *storageManager, const wchar_t *newName);

// The script driver "OVSL".
NCDriver *CreateOVSLDriverInstance(Config *config, NCDriverStorageManager *storage);

// The notification log: rows are written in batches by a writer thread.
void StartNotificationLogWriter();
void StopNotificationLogWriter();
// Returns once every row queued so far is written.
void FlushNotificationLog();
void WriteNotificationLogRecord(const wchar_t *channelName, const NotificationMessage &message, bool success);

// The registry's lock and map, for queueing, lists and the health check.
// Found by a plain text name, without making a key.
using NotificationChannelMap = std::map<std::wstring, std::shared_ptr<NotificationChannel>, std::less<>>;
void WithNotificationChannels(const std::function<void(NotificationChannelMap &)> &callback);
std::shared_ptr<NotificationChannel> FindNotificationChannel(const wchar_t *name);

// One health check of every channel; the health-check thread runs it once a
// minute.
void CheckNotificationChannelsHealth();
