// Event forwarders: named outlets that pass events, one at a time and in
// order, to an outside receiver through a driver ("isc" to another server,
// "snmptrap" to a trap receiver, or one a server module registers). Each
// forwarder has its own queue and worker, so a slow receiver holds up only
// its own events; a delivery that fails is tried again 10 seconds later, up
// to four attempts, then dropped. Kept in a registry in memory and in table
// event_forwarders.
//
// Thread-safety: any thread may queue, list and change forwarders. Changes
// write the database first and change memory only when it succeeded, under
// the registry lock, so they happen in the order asked and a failure leaves
// memory as it was. Every call into a driver is made under its forwarder's
// lock, so a driver never sees two calls at once. Drivers register during
// start-up, before InitEventForwarders; the driver registry has no lock.
#pragma once

#include <jansson.h>

#include <cstdint>
#include <functional>
#include <memory>

class Event;
class NetObj;
class OVCPMessage;

class EventForwarderDriver
{
 public:
   virtual ~EventForwarderDriver() = default;

   // Delivers one event; true when the receiver accepted it. The recipient
   // is the forwarding action's expanded recipient (may be empty), the
   // source the event's source object (may be null).
   virtual bool forward(const Event *event, const wchar_t *recipient, const std::shared_ptr<NetObj> &source) = 0;
   virtual bool checkHealth() { return true; }
   // What the driver counted by itself, beyond what its forwarder counts.
   virtual uint32_t getFailureCount() { return 0; }
   virtual uint32_t getDroppedCount() { return 0; }
};

// Given the forwarder's configuration (not owned), a new driver or null when
// the configuration is unusable.
using EventForwarderDriverFactory = std::function<EventForwarderDriver *(json_t *configuration)>;

// Adds or replaces the factory of the driver name (at most 63 characters).
void RegisterEventForwarderDriver(const wchar_t *name, EventForwarderDriverFactory factory);

bool IsEventForwarderExists(const wchar_t *name);

// The changes take over the configuration (may be null: an empty object).
// RCC_SUCCESS, RCC_DB_FAILURE when the row could not be written (nothing
// changes then), RCC_INVALID_OBJECT_NAME for a name no forwarder has.
// A creation replaces any forwarder of the same name.
uint32_t CreateEventForwarder(const wchar_t *name, const wchar_t *description, const wchar_t *driverName, json_t *configuration);
uint32_t UpdateEventForwarder(const wchar_t *name, const wchar_t *description, const wchar_t *driverName, json_t *configuration);
// Callers check CheckForwarderIsUsedInAction first.
uint32_t DeleteEventForwarder(const wchar_t *name);
// Renames the row and the references of the forwarding actions in one
// transaction, then the forwarder and the actions in memory.
uint32_t RenameEventForwarder(const wchar_t *oldName, const wchar_t *newName);

// VID_CHANNEL_COUNT and a block of 20 fields per forwarder from VID_LIST_BASE.
void GetEventForwarders(OVCPMessage *msg);
// New JSON array: name, description and driverName only, or the full form.
json_t *GetEventForwarders(bool namesOnly, bool withConfiguration);
// New JSON object, or null for an unknown name.
json_t *GetEventForwarderByName(const wchar_t *name, bool withConfiguration);
json_t *GetEventForwarderDriversAsJson();
void GetEventForwarderDrivers(OVCPMessage *msg);

// Queues a copy of the event on the named forwarder; delivery happens later
// on the forwarder's worker. Recipient and source may be null. An unknown
// name is logged and ignored.
void ForwardEventToForwarder(const wchar_t *name, const Event *event, const wchar_t *recipient, const std::shared_ptr<NetObj> &source);

// Replaces the 10 second wait between attempts (tests); the function gets
// the seconds and returns true to give up the event. Empty: the real wait.
void SetEventForwarderRetryWait(std::function<bool(uint32_t seconds)> wait);
