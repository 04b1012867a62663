// The rate limits of a notification channel: token buckets for the channel and for each
// recipient, re-read when the settings change, and messages over them gathered into digests.
#include "notification-channel.h"

#include "ovcore-kernel-configvars.h"

#include <ovlog.h>
#include <ovmarkdown.h>
#include <ovshutdown.h>
#include <ovtime.h>

#include <algorithm>

namespace
{
// Both intervals are in milliseconds, the unit of the monotonic clock they are compared with: 10
// seconds and 10 minutes.
constexpr int64_t SETTINGS_CHECK_INTERVAL = 10000;
constexpr int64_t BUCKET_CLEANUP_INTERVAL = 600000;

// Turns a count per unit into tokens per second, so 30 with the unit "minute" becomes 0.5. A count
// of zero or less gives 0, which the callers take as no limit.
double ReadRate(const wchar_t *countVariable, const wchar_t *unitVariable)
{
   wchar_t unit[64];
   ConfigReadStr(unitVariable, unit, countof(unit), L"minute");
   int count = ConfigReadInt(countVariable, 0);
   return (count > 0) ? TokenBucket::rateFromUnit(count, unit) : 0;
}
} // namespace

// With nothing configured, the bursts and rates are 0 and both limits are off. The digest defaults
// are positive, but digests come into play only once a limit holds messages back.
ThrottlingConfig ThrottlingConfig::read()
{
   ThrottlingConfig config;
   config.channelBurst = ConfigReadInt(L"NotificationChannels.RateLimit.ChannelBurst", 0);
   config.channelRate = ReadRate(L"NotificationChannels.RateLimit.ChannelRate", L"NotificationChannels.RateLimit.ChannelRateUnit");
   config.recipientBurst = ConfigReadInt(L"NotificationChannels.RateLimit.RecipientBurst", 0);
   config.recipientRate = ReadRate(L"NotificationChannels.RateLimit.RecipientRate", L"NotificationChannels.RateLimit.RecipientRateUnit");
   config.digestThreshold = ConfigReadInt(L"NotificationChannels.RateLimit.DigestThreshold", 50);
   config.digestInterval = ConfigReadInt(L"NotificationChannels.RateLimit.DigestInterval", 300);
   return config;
}

bool ThrottlingConfig::operator==(const ThrottlingConfig &other) const
{
   // Exact comparison of the doubles is enough, as unchanged settings go through the same
   // calculation and give the same value.
   return channelBurst == other.channelBurst && channelRate == other.channelRate && recipientBurst == other.recipientBurst &&
          recipientRate == other.recipientRate && digestThreshold == other.digestThreshold && digestInterval == other.digestInterval;
}

// Under the throttling lock.
void NotificationChannel::applyChannelBucket(const ThrottlingConfig &config)
{
   // The copy and the bucket change together under one lock, so they always match. A null bucket
   // is how passesRateLimits() and isDigestActive() see that the channel has no limit.
   m_throttling = config;
   if (!config.hasChannelLimit())
      m_channelBucket.reset();
   else if (m_channelBucket != nullptr)
      m_channelBucket->reconfigure(config.channelBurst, config.channelRate);
   else
      m_channelBucket = std::make_unique<TokenBucket>(config.channelBurst, config.channelRate);
}

void NotificationChannel::refreshThrottling()
{
   // Read before the lock is taken, so the worker does not wait on configuration reads when it
   // needs the bucket.
   ThrottlingConfig config = ThrottlingConfig::read();
   LockGuard lock(m_throttlingLock);
   applyChannelBucket(config);
}

// Runs on the worker thread at each pass of its loop, and the interval keeps it from reading the
// configuration for every message. The time of the last check needs no lock, as just the
// constructor and this method set it.
void NotificationChannel::checkThrottlingSettings()
{
   int64_t now = GetMonotonicClockTime();
   if (now - m_lastSettingsCheck < SETTINGS_CHECK_INTERVAL)
      return;
   // Set before the comparison, so unchanged settings also start a new interval.
   m_lastSettingsCheck = now;
   ThrottlingConfig config = ThrottlingConfig::read();
   {
      LockGuard lock(m_throttlingLock);
      if (config == m_throttling)
         return;
      ovlog_debug_tag(NC_DEBUG_TAG, 4,
                      L"Throttling config changed for channel \"%ls\" (channelBurst=%d, channelRate=%.4f/s, recipientBurst=%d, "
                      L"recipientRate=%.4f/s, digestThreshold=%d, digestInterval=%ds)",
                      getName().cstr(), config.channelBurst, config.channelRate, config.recipientBurst, config.recipientRate,
                      config.digestThreshold, config.digestInterval);
      applyChannelBucket(config);
   }
   // Recipient buckets keep the burst and rate they were made with. Dropping them lets
   // recipientBucket() make new ones from the new settings at the next message. The throttling
   // lock is released by now, so the two locks are not nested.
   LockGuard lock(m_recipientBucketsLock);
   m_recipientBuckets.clear();
}

void NotificationChannel::flushDigests()
{
   int64_t now = GetMonotonicClockTime();
   ThrottlingConfig config;
   {
      LockGuard lock(m_throttlingLock);
      config = m_throttling;
   }
   // The interval is in seconds and the clock in milliseconds: 300 means 300000 since the last
   // flush.
   if (!config.digestsEnabled() || now - m_lastDigestFlush < config.digestInterval * 1000LL)
      return;

   LockGuard lock(m_digestLock);
   if (m_digests.empty())
   {
      // An empty pass restarts the interval too, so a digest begun later collects until that
      // interval ends instead of going out with its first message.
      m_lastDigestFlush = now;
      return;
   }
   // A full queue keeps the digests for the next pass instead of dropping them.
   uint32_t maxQueueSize = ConfigReadULong(L"NotificationChannels.MaxQueueSize", 500);
   // Each recipient adds one message to the queue, so 495 queued and 5 digests reach a limit of
   // 500 and wait. The flush time stays as it was, so the worker's next pass tries again. A limit
   // of 0 turns the check off.
   if (maxQueueSize != 0 && getQueueSize() + m_digests.size() >= maxQueueSize)
      return;
   String name = getName();
   for (auto &entry : m_digests)
   {
      if (entry.second->empty())
         continue;
      ovlog_debug_tag(NC_DEBUG_TAG, 4, L"Enqueuing digest for recipient \"%ls\" on channel \"%ls\" (%d messages)", entry.first.c_str(),
                      name.cstr(), static_cast<int>(entry.second->size()));
      // Subject and body stay null here; BuildDigestText() is called for the message when the
      // worker takes it from the queue.
      auto digest = new NotificationMessage(entry.first.c_str(), nullptr, nullptr);
      // A non-null digest is what marks the message: the worker sends it without asking
      // passesRateLimits(), so a digest cannot be absorbed into another digest.
      digest->digest = std::move(entry.second);
      m_queue.put(digest);
   }
   m_digests.clear();
   m_lastDigestFlush = now;
}

// Keeps the map from growing by one entry for every recipient ever addressed. All buckets go,
// recently used ones too, and are made again on demand.
void NotificationChannel::cleanUpRecipientBuckets()
{
   int64_t now = GetMonotonicClockTime();
   if (now - m_lastBucketCleanup < BUCKET_CLEANUP_INTERVAL)
      return;
   m_lastBucketCleanup = now;
   LockGuard lock(m_recipientBucketsLock);
   if (m_recipientBuckets.empty())
      return;
   ovlog_debug_tag(NC_DEBUG_TAG, 5, L"Cleaned up %d recipient bucket(s) on channel \"%ls\"", static_cast<int>(m_recipientBuckets.size()),
                   getName().cstr());
   m_recipientBuckets.clear();
}

// Null means no recipient limit. The bucket stays owned by the map and is used after the lock is
// released, which holds because the worker that uses it is also the thread that clears the map.
TokenBucket *NotificationChannel::recipientBucket(const wchar_t *recipient, const ThrottlingConfig &config)
{
   if (config.recipientBurst < 1 || config.recipientRate <= 0)
      return nullptr;
   LockGuard lock(m_recipientBucketsLock);
   // Indexing inserts a null pointer for a new recipient, which the check below fills.
   std::unique_ptr<TokenBucket> &bucket = m_recipientBuckets[recipient];
   if (bucket == nullptr)
   {
      bucket = std::make_unique<TokenBucket>(config.recipientBurst, config.recipientRate);
      ovlog_debug_tag(NC_DEBUG_TAG, 5, L"Created recipient bucket for \"%ls\" on channel \"%ls\" (burst=%d, rate=%.2f/s)", recipient,
                      getName().cstr(), config.recipientBurst, config.recipientRate);
   }
   return bucket.get();
}

// True once the queue has reached the threshold, and then for as long as a digest is being
// collected, so later messages join it even if the queue has shrunk. A recipient limit alone does
// not count: without a channel bucket the answer is false.
bool NotificationChannel::isDigestActive()
{
   int32_t threshold;
   {
      LockGuard lock(m_throttlingLock);
      if (m_channelBucket == nullptr || !m_throttling.digestsEnabled())
         return false;
      threshold = m_throttling.digestThreshold;
   }
   if (getQueueSize() >= static_cast<uint32_t>(threshold))
      return true;
   LockGuard lock(m_digestLock);
   return !m_digests.empty();
}

// Takes the message over; from here the digest list owns it.
void NotificationChannel::absorbIntoDigest(NotificationMessage *message)
{
   ovlog_debug_tag(NC_DEBUG_TAG, 4, L"Message to \"%ls\" via channel \"%ls\" absorbed into digest", message->recipientKey(),
                   getName().cstr());
   if (message->markdown)
   {
      // Digest entries are kept as plain text. The flag is cleared along with the change, or the
      // text would be converted a second time later.
      String plain = MarkdownToPlainText(message->body);
      message->setText(&message->body, plain);
      message->markdown = false;
   }
   LockGuard lock(m_digestLock);
   auto &list = m_digests[message->recipientKey()];
   if (list == nullptr)
      list = std::make_unique<std::vector<std::unique_ptr<NotificationMessage>>>();
   // A message the rate limit held back at the head of the queue is older
   // than those absorbed on arrival meanwhile.
   auto position =
       std::upper_bound(list->begin(), list->end(), message->sequence,
                        [](uint64_t sequence, const std::unique_ptr<NotificationMessage> &entry) { return sequence < entry->sequence; });
   // With sequences 5, 8 and 9 in the list, a message with 7 goes in before 8, so the digest keeps
   // the order of arrival.
   list->emplace(position, message);
   m_digestedCount++;
}

// True leaves the message with the caller for delivery. False means it has been dealt with, by
// absorbing, dropping or putting it back in the queue, and the caller must not touch it again.
bool NotificationChannel::passesRateLimits(NotificationMessage *message)
{
   // Stays at -1 while the channel bucket has not refused the message; the recipient's bucket is
   // asked only in that case.
   int64_t wait = -1;
   ThrottlingConfig config;
   {
      LockGuard lock(m_throttlingLock);
      config = m_throttling;
      if (m_channelBucket != nullptr && !m_channelBucket->consume())
      {
         ovlog_debug_tag(NC_DEBUG_TAG, 4, L"Message to \"%ls\" via channel \"%ls\" throttled (channel rate limit)", message->recipientKey(),
                         getName().cstr());
         wait = m_channelBucket->timeToNextToken();
      }
   }
   if (wait < 0)
   {
      TokenBucket *bucket = recipientBucket(message->recipientKey(), config);
      if (bucket == nullptr || bucket->consume())
         return true;
      ovlog_debug_tag(NC_DEBUG_TAG, 4, L"Message to \"%ls\" via channel \"%ls\" throttled (recipient rate limit)", message->recipientKey(),
                      getName().cstr());
      wait = bucket->timeToNextToken();
   }

   bool digestPending;
   {
      LockGuard lock(m_digestLock);
      digestPending = !m_digests.empty();
   }
   // A pending digest takes the message even when the queue is below the threshold; otherwise,
   // with a threshold of 50, it takes 50 messages still waiting.
   if (config.digestsEnabled() && (digestPending || getQueueSize() >= static_cast<uint32_t>(config.digestThreshold)))
   {
      absorbIntoDigest(message);
      return false;
   }
   // A channel being stopped would wait out its rate limit (an hour, say)
   // before its worker could end.
   if (m_queue.isShutdownMode())
   {
      ovlog_debug_tag(NC_DEBUG_TAG, 5, L"Throttled message to \"%ls\" via channel \"%ls\" dropped as the channel stops",
                      message->recipientKey(), getName().cstr());
      delete message;
      return false;
   }
   // Back to the head, so the message stays ahead of those that arrived after it.
   m_queue.putFront(message);
   // Slept in steps of at most 1000 ms: a wait of 2500 sleeps 1000, then the worker loop runs
   // again. Settings changes, digest flushes and a stop are thus noticed during a long wait.
   if (wait > 0)
      SleepAndCheckForShutdownEx(static_cast<uint32_t>(std::min<int64_t>(wait, 1000)));
   return false;
}
