// Crash handler: on a fatal signal the process's hook runs and a backtrace goes to a report file
// in the dump folder, prepared beforehand since the handler may not allocate.
#include "ovinit.h"
#include "ovunicode.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

static const int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
static struct sigaction s_previousActions[countof(FATAL_SIGNALS)];
static bool s_installed = false;
static CrashHook s_hook = nullptr;
// Everything the handler needs is prepared here: it may not allocate.
static char s_reportPrefix[MAX_PATH * 4];
static char s_alternateStack[64 * 1024]; // the handler must run even after a stack overflow

static void AppendNumber(char *buffer, size_t size, unsigned long value)
{
   char digits[24];
   int n = 0;
   do
   {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
   } while (value > 0);
   size_t len = strlen(buffer);
   while (n > 0 && len + 1 < size)
      buffer[len++] = digits[--n];
   buffer[len] = 0;
}

static void WriteText(int fd, const char *text)
{
   ssize_t ignored = write(fd, text, strlen(text));
   (void)ignored;
}

static void WriteCrashReport(int signal)
{
   char path[sizeof(s_reportPrefix) + 32];
   strcpy(path, s_reportPrefix);
   AppendNumber(path, sizeof(path), static_cast<unsigned long>(time(nullptr)));
   strcat(path, ".crash");
   int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
   if (fd == -1)
      return;
   char header[64] = "Fatal signal ";
   AppendNumber(header, sizeof(header), static_cast<unsigned long>(signal));
   strcat(header, "\n");
   WriteText(fd, header);
   void *frames[64];
   int count = backtrace(frames, static_cast<int>(countof(frames)));
   backtrace_symbols_fd(frames, count, fd);
   close(fd);
}

static void CrashSignalHandler(int signal)
{
   if (s_hook != nullptr)
      s_hook(signal);
   WriteCrashReport(signal);
   // Default action: the process ends as the signal demands (with a core file where allowed).
   struct sigaction action = {};
   action.sa_handler = SIG_DFL;
   sigaction(signal, &action, nullptr);
   raise(signal);
}

bool StartCrashHandler(const char *processName, const wchar_t *dumpDir, bool fullDump, CrashHook hook)
{
   if (s_installed)
      return true;
   char *dir = UTF8StringFromWideString((dumpDir != nullptr && *dumpDir != 0) ? dumpDir : L"/tmp");
   snprintf(s_reportPrefix, sizeof(s_reportPrefix), "%s/%s-%d-", dir, processName, static_cast<int>(getpid()));
   MemFree(dir);
   s_hook = hook;

   // backtrace loads its unwinder on first use, which must not happen inside the handler.
   void *warmUp[1];
   backtrace(warmUp, 1);

   if (fullDump)
   {
      struct rlimit limit;
      if (getrlimit(RLIMIT_CORE, &limit) == 0)
      {
         limit.rlim_cur = limit.rlim_max;
         setrlimit(RLIMIT_CORE, &limit);
      }
   }

   stack_t stack = {};
   stack.ss_sp = s_alternateStack;
   stack.ss_size = sizeof(s_alternateStack);
   sigaltstack(&stack, nullptr);

   struct sigaction action = {};
   action.sa_handler = CrashSignalHandler;
   action.sa_flags = SA_ONSTACK | SA_RESETHAND;
   sigemptyset(&action.sa_mask);
   for (size_t i = 0; i < countof(FATAL_SIGNALS); i++)
   {
      if (sigaction(FATAL_SIGNALS[i], &action, &s_previousActions[i]) != 0)
      {
         while (i-- > 0)
            sigaction(FATAL_SIGNALS[i], &s_previousActions[i], nullptr);
         return false;
      }
   }
   s_installed = true;
   return true;
}

void StopCrashHandler()
{
   if (!s_installed)
      return;
   for (size_t i = 0; i < countof(FATAL_SIGNALS); i++)
      sigaction(FATAL_SIGNALS[i], &s_previousActions[i], nullptr);
   s_installed = false;
}
