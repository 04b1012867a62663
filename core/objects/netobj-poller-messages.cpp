// Progress messages of a running poll: to the client session that asked for
// the poll and to the buffers of everyone who keeps them for later. Poller
// threads call this; the session send guards itself, the buffer list is
// written and read under its own lock, each buffer's text under its own.
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-session-access.h"

#include <ovstring.h>

#include <algorithm>
#include <cstdarg>

static constexpr size_t MAX_POLLER_MESSAGE_LENGTH = 1023;

void NetObj::sendPollerMsg(const wchar_t *format, ...)
{
   if ((m_pollRequestor == nullptr) && !hasPollerMessageBuffers())
      return;

   StringBuffer text;
   va_list args;
   va_start(args, format);
   text.appendFormattedStringV(format, args);
   va_end(args);
   if (text.length() > MAX_POLLER_MESSAGE_LENGTH)
      text.removeRange(MAX_POLLER_MESSAGE_LENGTH);

   if (m_pollRequestor != nullptr)
      SendPollerMessage(*m_pollRequestor, m_pollRequestId, text.cstr());
   if (!hasPollerMessageBuffers())
      return;
   LockGuard listGuard(m_pollerMessageBuffersLock);
   for (const std::shared_ptr<PollerMessageBuffer> &buffer : m_pollerMessageBuffers)
   {
      LockGuard guard(buffer->lock);
      buffer->messages.append(text);
   }
}

void NetObj::attachPollerMessageBuffer(const std::shared_ptr<PollerMessageBuffer> &buffer)
{
   LockGuard guard(m_pollerMessageBuffersLock);
   m_pollerMessageBuffers.push_back(buffer);
   m_pollerMessageBufferCount.store(m_pollerMessageBuffers.size());
}

void NetObj::detachPollerMessageBuffer(const PollerMessageBuffer *buffer)
{
   LockGuard guard(m_pollerMessageBuffersLock);
   auto attached = std::find_if(m_pollerMessageBuffers.begin(), m_pollerMessageBuffers.end(),
                                [buffer](const std::shared_ptr<PollerMessageBuffer> &entry) { return entry.get() == buffer; });
   if (attached != m_pollerMessageBuffers.end())
      m_pollerMessageBuffers.erase(attached);
   m_pollerMessageBufferCount.store(m_pollerMessageBuffers.size());
}
