// Builds a server event (code, source object, named parameters) and posts it
// to the event queue. Filled in by the events subsystem; until then post
// hands the event to the observer, if one is installed, and discards it.
//
// Thread-safety: one builder belongs to one thread; post may be called from
// any. The observer is called on the posting thread.
#pragma once

#include "ovcore-events-codes.h"

#include <ovstring.h>

#include <cstdint>
#include <functional>
#include <vector>

class InetAddress;

// An event as post hands it on: parameter names and values in the order given.
struct PostedEvent
{
   uint64_t id;
   uint32_t code;
   uint32_t sourceObjectId;
   std::vector<String> parameterNames;
   std::vector<String> parameterValues;
   // The data collection item the event is about; 0 for none.
   uint32_t dciId;
   // Run by event processing with the event's severity and message once
   // the message is expanded; may be empty. Until the event processor is
   // built, only the observer sees it.
   std::function<void(int severity, const wchar_t *message)> callback;
};

class EventBuilder
{
 public:
   // Object identifiers in event parameters.
   static constexpr const wchar_t *OBJECT_ID_FORMAT = L"0x%08X";

   EventBuilder(uint32_t code, uint32_t sourceObjectId) : m_event{0, code, sourceObjectId, {}, {}, 0, {}} {}

   // The texts are copied; a null value is the empty text.
   EventBuilder &param(const wchar_t *name, const wchar_t *value);
   // The number as the format (one conversion of an unsigned 32-bit number) writes it.
   EventBuilder &param(const wchar_t *name, uint32_t value, const wchar_t *format = L"%u");
   EventBuilder &param(const wchar_t *name, const InetAddress &address);
   EventBuilder &dci(uint32_t dciId)
   {
      m_event.dciId = dciId;
      return *this;
   }
   EventBuilder &callback(std::function<void(int severity, const wchar_t *message)> callback)
   {
      m_event.callback = std::move(callback);
      return *this;
   }
   // Each event gets the next event identifier, handed back through eventId
   // when it is not null.
   bool post(uint64_t *eventId = nullptr);

 private:
   PostedEvent m_event;
};

// Source of events the server raises about itself: the server cluster object
// when there is one, otherwise the management node (0 until objects exist).
uint32_t GetSystemEventSourceId();

// Sees every posted event before it is discarded; an empty function removes it.
void SetEventObserver(std::function<void(const PostedEvent &)> observer);
