// An inter-server connection that traces into the debug log.
#include "ovsrv-isc.h"

#include <ovlog.h>

#include <cstdarg>

DebugLogISC::DebugLogISC(const InetAddress &addr, uint16_t port, const wchar_t *debugTag, int debugLevel)
    : ISC(addr, port), m_debugTag(debugTag), m_debugLevel(debugLevel)
{
}

// The receiver thread calls printMessage, so it ends before this goes.
DebugLogISC::~DebugLogISC()
{
   disconnect();
   if (m_receiverThread != INVALID_THREAD_HANDLE)
      ThreadJoin(m_receiverThread);
   m_receiverThread = INVALID_THREAD_HANDLE;
}

void DebugLogISC::printMessage(const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   ovlog_debug_tag2(m_debugTag, m_debugLevel, format, args);
   va_end(args);
}
