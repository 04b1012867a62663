// Progress messages of a running poll: to the client session that asked for
// the poll and to the buffer of whoever keeps them for later. Poller threads
// call this; the session send and the buffer each guard themselves.
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-session-access.h"

#include <ovstring.h>

#include <cstdarg>

static constexpr size_t MAX_POLLER_MESSAGE_LENGTH = 1023;

void NetObj::sendPollerMsg(const wchar_t *format, ...)
{
   if ((m_pollRequestor == nullptr) && (m_pollerMessageBuffer == nullptr))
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
   if (m_pollerMessageBuffer != nullptr)
   {
      LockGuard guard(m_pollerMessageBuffer->lock);
      m_pollerMessageBuffer->messages.append(text);
   }
}
