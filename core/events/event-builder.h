// Builds a server event (code, source object, named parameters) and posts it
// to the event queue. Filled in by the events subsystem; until then post
// discards the event.
//
// Thread-safety: one builder belongs to one thread; post may be called from any.
#pragma once

#include <cstdint>

// Server-generated event codes raised by the kernel.
#define SYS_THREAD_HANG 20
#define SYS_THREAD_RUNNING 21
#define SYS_DB_CONNECTION_LOST 36
#define SYS_DB_CONNECTION_RESTORED 37
#define SYS_DB_QUERY_FAILED 52
#define SYS_MAINTENANCE_MODE_ENTERED 78
#define SYS_SERVER_STARTED 97
#define SYS_HOUSEKEEPER_STARTED 106
#define SYS_HOUSEKEEPER_COMPLETED 107
#define SYS_PENDING_DATABASE_UPGRADE 171

class EventBuilder
{
 public:
   EventBuilder(uint32_t code, uint32_t sourceObjectId) : m_code(code), m_sourceObjectId(sourceObjectId) {}

   // The texts are copied.
   EventBuilder &param(const wchar_t *name, const wchar_t *value);
   bool post();

 private:
   uint32_t m_code;
   uint32_t m_sourceObjectId;
};

// Source of events the server raises about itself: the server cluster object
// when there is one, otherwise the management node (0 until objects exist).
uint32_t GetSystemEventSourceId();
