// The web API's TLS forwarder: its configuration, the monitor thread that
// starts it, restarts it with a growing pause when it exits and copies its
// output into the server log, and its stop.
#include "webapi-tls.h"

#include "ovcore-kernel-config.h"

#include <ovdirs.h>
#include <ovlog.h>
#include <ovprocexec.h>
#include <ovstrlist.h>
#include <ovtext.h>
#include <ovthread.h>
#include <ovtime.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#define DEBUG_TAG L"restapi.tls"

namespace
{
constexpr uint32_t FIRST_RESTART_DELAY = 5000;
constexpr uint32_t MAX_RESTART_DELAY = 300000;
constexpr int64_t LONG_RUN = 60000;
constexpr size_t MAX_PATH_LENGTH = 259;

// Logs each line of the forwarder's output; characters past the buffer are dropped.
class ReproxyExecutor : public ProcessExecutor
{
   char m_line[4096];
   size_t m_lineLength = 0;

   void flushLine()
   {
      if (m_lineLength > 0)
      {
         m_line[m_lineLength] = 0;
         ovlog_write_tag(OVLOG_INFO, L"restapi.reproxy", L"%hs", m_line);
         m_lineLength = 0;
      }
   }

 protected:
   void onOutput(const char *text, size_t length) override
   {
      for (size_t i = 0; i < length; i++)
      {
         if (text[i] == '\n')
            flushLine();
         else if ((text[i] != '\r') && (m_lineLength < sizeof(m_line) - 1))
            m_line[m_lineLength++] = text[i];
      }
   }
   void endOfOutput() override { flushLine(); }

 public:
   explicit ReproxyExecutor(const StringList &arguments) : ProcessExecutor(arguments)
   {
      m_sendOutput = true;
      m_includeStderr = true;
   }
};

int64_t SystemClockNow()
{
   return GetMonotonicClockTime();
}

bool WaitOnCondition(Condition *stop, uint32_t ms)
{
   return stop->wait(ms);
}

const ReproxyClock SYSTEM_CLOCK = {SystemClockNow, WaitOnCondition};

bool s_tlsEnabled = false;
InetAddress s_tlsAddress;
uint16_t s_tlsPort = 8443;
String s_certificate;
String s_certificateKey;
String s_reproxyPath;
const ReproxyClock *s_clock = &SYSTEM_CLOCK;
THREAD s_monitorThread = INVALID_THREAD_HANDLE;
std::atomic<bool> s_stopRequested{false};
Condition s_stopCondition(true);
Mutex s_executorLock;
ReproxyExecutor *s_executor = nullptr;

String LimitedPath(const wchar_t *path)
{
   return String(path, std::min(wcslen(path), MAX_PATH_LENGTH));
}

String DefaultReproxyPath()
{
   wchar_t path[MAX_PATH];
   GetOrvaneDirectory(ovDirBinaries, path);
   wcslcat(path, L"/reproxy", MAX_PATH);
   return LimitedPath(path);
}

// A loopback or all-zero listener is reached through the loopback address
// of its own family: an IPv6 listener need not take IPv4 connections.
InetAddress ForwardingTarget(const InetAddress &httpAddress)
{
   if (!httpAddress.isLoopback() && !httpAddress.isAnyLocal())
      return httpAddress;
   return (httpAddress.getFamily() == AF_INET6) ? InetAddress::parse(L"::1") : InetAddress::LOOPBACK;
}

// An IPv6 address takes brackets before a port, in a URL as in a listener.
String HostAndPort(const InetAddress &address, uint16_t port)
{
   return String::format((address.getFamily() == AF_INET6) ? L"[%ls]:%u" : L"%ls:%u", address.toString().cstr(), port);
}

StringList ReproxyArguments(uint16_t httpPort, const InetAddress &httpAddress)
{
   StringList arguments;
   arguments.add(s_reproxyPath);
   arguments.add(L"--listen=" + HostAndPort(s_tlsAddress, s_tlsPort));
   arguments.add(L"--ssl.type=static");
   arguments.add(String::format(L"--ssl.cert=%ls", s_certificate.cstr()));
   arguments.add(String::format(L"--ssl.key=%ls", s_certificateKey.cstr()));
   arguments.add(L"--static.enabled");
   arguments.add(L"--static.rule=*,^/(.*),http://" + HostAndPort(ForwardingTarget(httpAddress), httpPort) + L"/$1");
   return arguments;
}

void ReleaseExecutor(ReproxyExecutor *executor)
{
   LockGuard lock(s_executorLock);
   s_executor = nullptr;
   delete executor;
}

// Publishes and starts the forwarder in one step under the lock, so that a
// stop arriving meanwhile either finds it running or keeps it from starting.
ReproxyExecutor *StartReproxy(const StringList &arguments, bool *started)
{
   LockGuard lock(s_executorLock);
   *started = false;
   if (s_stopRequested)
      return nullptr;
   s_executor = new ReproxyExecutor(arguments);
   ovlog_debug_tag(DEBUG_TAG, 5, L"Starting reproxy: %ls", s_executor->getCommand());
   *started = s_executor->execute();
   return s_executor;
}

void MonitorReproxy(uint16_t httpPort, InetAddress httpAddress)
{
   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Reproxy monitor thread started");
   StringList arguments = ReproxyArguments(httpPort, httpAddress);
   uint32_t delay = 0;
   while (true)
   {
      if (delay != 0)
      {
         ovlog_debug_tag(DEBUG_TAG, 3, L"Waiting %u seconds before restarting reproxy", delay / 1000);
         if (s_clock->wait(&s_stopCondition, delay) || s_stopRequested)
            break;
      }
      else if (s_stopRequested)
         break;

      bool started;
      ReproxyExecutor *executor = StartReproxy(arguments, &started);
      if (executor == nullptr)
         break;
      if (!started)
      {
         ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Failed to start reproxy process");
         ReleaseExecutor(executor);
         delay = NextReproxyRestartDelay(delay, false);
         continue;
      }

      ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Reproxy process started (PID %d)", static_cast<int>(executor->getProcessId()));
      int64_t startTime = s_clock->now();
      executor->waitForCompletion(INFINITE);
      if (s_stopRequested)
      {
         ReleaseExecutor(executor);
         break;
      }
      ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"Reproxy process exited with code %u", static_cast<unsigned int>(executor->getExitCode()));
      ReleaseExecutor(executor);
      delay = NextReproxyRestartDelay(delay, s_clock->now() - startTime > LONG_RUN);
   }
   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Reproxy monitor thread stopped");
}
} // namespace

uint32_t NextReproxyRestartDelay(uint32_t delayMs, bool ranLong)
{
   if ((delayMs == 0) || ranLong)
      return FIRST_RESTART_DELAY;
   return std::min(delayMs * 2, MAX_RESTART_DELAY);
}

void SetReproxyClock(const ReproxyClock *clock)
{
   s_clock = (clock != nullptr) ? clock : &SYSTEM_CLOCK;
}

void PrepareRestAPITLS()
{
   s_tlsEnabled = false;
   if (!g_serverConfig.getValueAsBoolean(L"/RESTAPI/TLSEnable", false))
      return;

   uint32_t port = g_serverConfig.getValueAsUInt(L"/RESTAPI/TLSPort", 8443);
   if ((port == 0) || (port > 0xFFFF))
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Invalid TLS listener port %u", port);
      return;
   }
   s_tlsPort = static_cast<uint16_t>(port);
   const wchar_t *address = g_serverConfig.getValue(L"/RESTAPI/TLSAddress", L"0.0.0.0");
   s_tlsAddress = InetAddress::parse(address);
   if (!s_tlsAddress.isValid())
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Invalid TLS listener address \"%ls\"", address);
      return;
   }

   s_certificate = LimitedPath(g_serverConfig.getValue(L"/RESTAPI/TLSCertificate", L""));
   s_certificateKey = LimitedPath(g_serverConfig.getValue(L"/RESTAPI/TLSCertificateKey", L""));
   if (s_certificate.isEmpty() || s_certificateKey.isEmpty())
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"TLS is enabled but TLSCertificate and/or TLSCertificateKey are not configured");
      return;
   }

   const wchar_t *path = g_serverConfig.getValue(L"/RESTAPI/ReproxyPath", L"");
   s_reproxyPath = (*path != 0) ? LimitedPath(path) : DefaultReproxyPath();
   s_tlsEnabled = true;
   ovlog_debug_tag(DEBUG_TAG, 1, L"TLS enabled on %ls:%u (certificate: %ls, key: %ls, reproxy: %ls)", s_tlsAddress.toString().cstr(),
                   s_tlsPort, s_certificate.cstr(), s_certificateKey.cstr(), s_reproxyPath.cstr());
}

void StartRestAPITLS(uint16_t httpPort, const InetAddress &httpAddress)
{
   if (!s_tlsEnabled || (s_monitorThread != INVALID_THREAD_HANDLE))
      return;
   if (!httpAddress.isLoopback())
      ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG,
                      L"TLS is enabled but RestAPI HTTP listener is bound to a non-loopback address - unencrypted HTTP traffic may be exposed");
   s_stopRequested = false;
   s_stopCondition.reset();
   s_monitorThread = ThreadCreateEx(MonitorReproxy, httpPort, httpAddress);
}

void StopRestAPITLS()
{
   if (s_monitorThread == INVALID_THREAD_HANDLE)
      return;
   ovlog_debug_tag(DEBUG_TAG, 1, L"Stopping reproxy");
   s_stopRequested = true;
   s_stopCondition.set();
   {
      LockGuard lock(s_executorLock);
      if (s_executor != nullptr)
         s_executor->stop();
   }
   ThreadJoin(s_monitorThread);
   s_monitorThread = INVALID_THREAD_HANDLE;
   ovlog_debug_tag(DEBUG_TAG, 1, L"Reproxy stopped");
}
