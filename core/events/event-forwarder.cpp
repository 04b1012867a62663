// One event forwarder: its names and driver (replaced when its setup changes), its queue and
// worker thread delivering with a few retries, its send status, counts and health check.
#include "event-forwarder.h"

#include "retry-wait.h"

#include "ovcore-kernel-client-notifications.h"
#include "ovcore-kernel-configvars.h"

#include <ovcp-notify-codes.h>
#include <ovlog.h>
#include <ovshutdown.h>

#include <ctime>

namespace
{
constexpr size_t MAX_ERROR_MESSAGE = 1023;
constexpr int MAX_ATTEMPTS = 4;
constexpr uint32_t RETRY_INTERVAL = 10;

const wchar_t DELIVERY_FAILURE[] = L"Delivery failure";
const wchar_t NO_DRIVER[] = L"Driver not initialized";

RetryWait s_forwarderRetryWait;
} // namespace

void SetEventForwarderRetryWait(std::function<bool(uint32_t seconds)> wait)
{
   s_forwarderRetryWait.replace(std::move(wait));
}

EventForwarder::EventForwarder(const wchar_t *name, const wchar_t *description, const wchar_t *driverName, json_t *configuration)
    : m_name(String(name).left(EF_NAME_LENGTH)), m_description(String(description).left(EF_DESCRIPTION_LENGTH)),
      m_driverName(String(driverName).left(EF_NAME_LENGTH)), m_configuration((configuration != nullptr) ? configuration : json_object())
{
   String error;
   m_driver = CreateEventForwarderDriver(m_driverName, m_configuration, m_name, &error);
   m_errorMessage = error.left(MAX_ERROR_MESSAGE);
   m_workerThread = ThreadCreateEx([this] { workerThread(); });
}

EventForwarder::~EventForwarder()
{
   requestStop();
   stopWorker();
   delete m_driver;
   json_decref(m_configuration);
   m_queue.clear();
}

String EventForwarder::getName() const
{
   LockGuard lock(m_textLock);
   return m_name;
}

void EventForwarder::setName(const wchar_t *name)
{
   LockGuard lock(m_textLock);
   m_name = String(name).left(EF_NAME_LENGTH);
}

String EventForwarder::getDescription() const
{
   LockGuard lock(m_textLock);
   return m_description;
}

void EventForwarder::setDescription(const wchar_t *description)
{
   LockGuard lock(m_textLock);
   m_description = String(description).left(EF_DESCRIPTION_LENGTH);
}

String EventForwarder::getDriverName() const
{
   LockGuard lock(m_textLock);
   return m_driverName;
}

json_t *EventForwarder::getConfiguration() const
{
   LockGuard lock(m_textLock);
   return json_deep_copy(m_configuration);
}

String EventForwarder::getErrorMessage() const
{
   LockGuard lock(m_textLock);
   return m_errorMessage;
}

bool EventForwarder::hasDriverSetup(const wchar_t *driverName, const json_t *configuration) const
{
   LockGuard lock(m_textLock);
   return (wcscmp(m_driverName, driverName) == 0) && json_equal(m_configuration, configuration);
}

void EventForwarder::replaceDriver(const wchar_t *driverName, json_t *configuration)
{
   String error;
   EventForwarderDriver *driver = CreateEventForwarderDriver(driverName, configuration, getName(), &error);
   if (driver == nullptr)
      setSendStatus(2, error.isEmpty() ? NO_DRIVER : error.cstr());
   else
      setSendStatus(1, L"");
   {
      LockGuard lock(m_lock);
      if (m_driver != nullptr)
      {
         m_carriedFailureCount += m_driver->getFailureCount();
         m_carriedDroppedCount += m_driver->getDroppedCount();
         delete m_driver;
      }
      m_driver = driver;
   }
   LockGuard lock(m_textLock);
   m_driverName = String(driverName).left(EF_NAME_LENGTH);
   json_decref(m_configuration);
   m_configuration = configuration;
}

void EventForwarder::setSendStatus(int32_t status, const wchar_t *errorMessage)
{
   {
      LockGuard lock(m_textLock);
      if ((m_sendStatus == status) && (wcscmp(m_errorMessage, errorMessage) == 0))
         return;
      m_sendStatus = status;
      m_errorMessage = String(errorMessage).left(MAX_ERROR_MESSAGE);
   }
   NotifyClientSessions(NOTIFY_EVENT_FORWARDERS_CHANGED, 0);
}

void EventForwarder::reportedCounts(uint32_t *failures, uint32_t *dropped) const
{
   LockGuard lock(m_lock);
   *failures = m_failureCount + m_carriedFailureCount;
   *dropped = m_droppedCount + m_carriedDroppedCount;
   if (m_driver != nullptr)
   {
      *failures += m_driver->getFailureCount();
      *dropped += m_driver->getDroppedCount();
   }
}

bool EventForwarder::hasDriver() const
{
   LockGuard lock(m_lock);
   return m_driver != nullptr;
}

void EventForwarder::enqueue(const Event &event, const wchar_t *recipient, const std::shared_ptr<NetObj> &source)
{
   uint32_t limit = ConfigReadULong(L"EventForwarders.MaxQueueSize", 1000);
   if ((limit > 0) && (m_queue.size() >= limit))
   {
      m_droppedCount++;
      if (!m_queueOverflow.exchange(true))
         ovlog_write_tag(OVLOG_WARNING, EF_DEBUG_TAG,
                         L"Event forwarder \"%ls\" queue size exceeds threshold (size=%u, max=%u), new events will be dropped",
                         getName().cstr(), static_cast<uint32_t>(m_queue.size()), limit);
      return;
   }
   if (m_queueOverflow.exchange(false))
      ovlog_debug_tag(EF_DEBUG_TAG, 4, L"Event forwarder \"%ls\" queue size is below threshold", getName().cstr());
   m_queue.put(new ForwardedEvent(event, recipient, source));
}

void EventForwarder::checkHealth()
{
   bool healthy;
   {
      LockGuard lock(m_lock);
      if (m_driver == nullptr)
      {
         m_healthCheckStatus = false;
         return;
      }
      healthy = m_driver->checkHealth();
   }
   m_healthCheckStatus = healthy;
   if (healthy)
   {
      if (m_deliveryProblem.exchange(false))
         setSendStatus(1, L"");
      return;
   }
   m_deliveryProblem = true;
   setSendStatus(2, DELIVERY_FAILURE);
}

void EventForwarder::requestStop()
{
   m_queue.setShutdownMode();
   m_stopped.set();
}

void EventForwarder::stopWorker()
{
   if (m_workerThread == INVALID_THREAD_HANDLE)
      return;
   ThreadJoin(m_workerThread);
   m_workerThread = INVALID_THREAD_HANDLE;
}

void EventForwarder::workerThread()
{
   ovlog_debug_tag(EF_DEBUG_TAG, 2, L"Worker thread for event forwarder \"%ls\" started", getName().cstr());
   while (true)
   {
      ForwardedEvent *item = m_queue.getOrBlock();
      if (item == ObjectQueue<ForwardedEvent>::stopMarker())
         break;
      if (item == nullptr)
         continue;
      // Events still queued at a stop are not delivered: nobody would see
      // the outcome, and retries would hold the stop up.
      if (!IsShutdownInProgress() && !m_queue.isShutdownMode())
         deliver(item);
      delete item;
   }
   ovlog_debug_tag(EF_DEBUG_TAG, 2, L"Worker thread for event forwarder \"%ls\" stopped", getName().cstr());
}

bool EventForwarder::waitBeforeRetry(uint32_t seconds)
{
   return s_forwarderRetryWait.wait(m_stopped, seconds);
}

void EventForwarder::deliver(ForwardedEvent *item)
{
   m_messageCount++;
   m_lastMessageTime = time(nullptr);
   String name = getName();
   for (int attempt = 1; attempt <= MAX_ATTEMPTS; attempt++)
   {
      bool driverPresent, accepted = false, healthy = false;
      {
         LockGuard lock(m_lock);
         driverPresent = (m_driver != nullptr);
         if (driverPresent)
         {
            accepted = m_driver->forward(&item->event, item->recipient, item->source);
            if (accepted)
               healthy = m_driver->checkHealth();
         }
      }
      if (!driverPresent)
      {
         setSendStatus(2, NO_DRIVER);
         break;
      }
      if (accepted && healthy)
      {
         ovlog_debug_tag(EF_DEBUG_TAG, 6, L"Event successfully forwarded via \"%ls\"", name.cstr());
         m_deliveryProblem = false;
         setSendStatus(1, L"");
         return;
      }
      if (accepted)
      {
         ovlog_debug_tag(EF_DEBUG_TAG, 6, L"Event accepted by forwarder \"%ls\" but driver reports delivery problems", name.cstr());
         m_deliveryProblem = true;
         setSendStatus(2, DELIVERY_FAILURE);
         return;
      }
      if (attempt == MAX_ATTEMPTS)
         break;
      ovlog_debug_tag(EF_DEBUG_TAG, 5, L"Delivery failure on event forwarder \"%ls\", retrying in %d seconds (attempt %d of %d)",
                      name.cstr(), static_cast<int>(RETRY_INTERVAL), attempt, MAX_ATTEMPTS - 1);
      if (waitBeforeRetry(RETRY_INTERVAL))
         break;
   }
   drop();
}

void EventForwarder::drop()
{
   m_deliveryProblem = false;
   m_failureCount++;
   uint32_t dropped = ++m_droppedCount;
   if (hasDriver())
      setSendStatus(2, DELIVERY_FAILURE);
   ovlog_debug_tag(EF_DEBUG_TAG, 4, L"Event dropped by forwarder \"%ls\" after %d failed attempts (total dropped=%u)", getName().cstr(),
                   MAX_ATTEMPTS, dropped);
}
