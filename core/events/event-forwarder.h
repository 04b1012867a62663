// One event forwarder: its driver, its queue of events and the worker that
// hands them to the driver one at a time, with the retry rule and the status
// it reports. The registry (event-forwarders.cpp) holds forwarders through
// shared references; the last one to let go stops and joins the worker and
// deletes the driver and whatever is still queued.
//
// Thread-safety: any thread queues. Every call into the driver and every
// replacement of it happens under the forwarder's lock. Status, counters and
// texts are read without the registry's help: the counters are atomic, the
// texts sit under the text lock.
#pragma once

#include "ovcore-events-event.h"
#include "ovcore-events-forwarders.h"

#include <ovmutex.h>
#include <ovqueue.h>
#include <ovstring.h>
#include <ovthread.h>

#include <atomic>

// Longest forwarder or driver name and description kept, in characters.
constexpr size_t EF_NAME_LENGTH = 63;
constexpr size_t EF_DESCRIPTION_LENGTH = 255;

#define EF_DEBUG_TAG L"event.forwarder"

// One queued event: a copy the queue owns, with its recipient and source.
struct ForwardedEvent
{
   Event event;
   String recipient;
   std::shared_ptr<NetObj> source;

   ForwardedEvent(const Event &event, const wchar_t *recipient, const std::shared_ptr<NetObj> &source)
       : event(event), recipient((recipient != nullptr) ? recipient : L""), source(source)
   {
   }
};

class EventForwarder
{
 public:
   // Takes over the configuration (null: an empty object); makes the driver,
   // or says in the error message why it could not, and starts the worker.
   EventForwarder(const wchar_t *name, const wchar_t *description, const wchar_t *driverName, json_t *configuration);
   ~EventForwarder();
   EventForwarder(const EventForwarder &) = delete;
   EventForwarder &operator=(const EventForwarder &) = delete;

   String getName() const;
   void setName(const wchar_t *name);
   String getDescription() const;
   void setDescription(const wchar_t *description);
   String getDriverName() const;
   // A copy the caller releases.
   json_t *getConfiguration() const;
   // Whether the driver name and configuration are the current ones.
   bool hasDriverSetup(const wchar_t *driverName, const json_t *configuration) const;
   // A new driver from the setup (the configuration is taken over); the old
   // driver's counts are carried over before it goes.
   void replaceDriver(const wchar_t *driverName, json_t *configuration);

   void enqueue(const Event &event, const wchar_t *recipient, const std::shared_ptr<NetObj> &source);
   void checkHealth();
   // Ends the wait for events; the worker stops once the queue is empty.
   void requestStop();
   void stopWorker();

   void fillMessage(OVCPMessage *msg, uint32_t base) const;
   json_t *toJson(bool withConfiguration) const;

 private:
   mutable Mutex m_lock; // the driver and every call into it
   EventForwarderDriver *m_driver;
   mutable Mutex m_textLock;
   String m_name;
   String m_description;
   String m_driverName;
   json_t *m_configuration;
   String m_errorMessage;
   THREAD m_workerThread = INVALID_THREAD_HANDLE;
   Condition m_stopped{true};
   ObjectQueue<ForwardedEvent> m_queue{64, Ownership::True};
   std::atomic<int32_t> m_sendStatus{0};
   std::atomic<bool> m_healthCheckStatus{false};
   std::atomic<bool> m_deliveryProblem{false};
   std::atomic<bool> m_queueOverflow{false};
   std::atomic<int64_t> m_lastMessageTime{0};
   std::atomic<uint32_t> m_messageCount{0};
   std::atomic<uint32_t> m_failureCount{0};
   std::atomic<uint32_t> m_droppedCount{0};
   uint32_t m_carriedFailureCount = 0; // under m_lock
   uint32_t m_carriedDroppedCount = 0; // under m_lock

   void workerThread();
   void deliver(ForwardedEvent *item);
   bool waitBeforeRetry(uint32_t seconds);
   void drop();
   String getErrorMessage() const;
   // Sets the status and text and tells the clients, unless both are already so.
   void setSendStatus(int32_t status, const wchar_t *errorMessage);
   void reportedCounts(uint32_t *failures, uint32_t *dropped) const;
   bool hasDriver() const;
};

// A new driver for the setup, or null with the reason in error and the log.
EventForwarderDriver *CreateEventForwarderDriver(const wchar_t *driverName, json_t *configuration, const wchar_t *forwarderName,
                                                 String *error);

// Secrets of a configuration: strings under a key that names a password,
// token, secret or API key (in any case), at any depth.
// The row text with the secrets encrypted (the caller frees it), or null
// when they cannot be encrypted.
char *StoredForwarderConfiguration(const json_t *configuration);
// The configuration of a row text, secrets decrypted; values stored in the
// clear are taken as they stand. Null when the text is null or not JSON.
json_t *ForwarderConfigurationFromStore(const char *text);
// Replaces every non-empty secret with "********", for clients to see.
void MaskForwarderSecrets(json_t *configuration);
// A secret written back as "********" takes the value at the same place of
// the current configuration, when that has one.
void KeepMaskedForwarderSecrets(json_t *configuration, const json_t *current);

// Factories of the built-in drivers; the inter-server one connects to the
// port given (the listener's, but for tests).
EventForwarderDriver *CreateIscEventForwarderDriver(json_t *configuration, uint16_t port);
EventForwarderDriver *CreateSnmpTrapEventForwarderDriver(json_t *configuration);
