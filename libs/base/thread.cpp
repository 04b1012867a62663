// Threads over pthreads: creation with a stack size, join and detach, names, sleeps and ids.
#include "ovthread.h"
#include "ovunicode.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <memory>
#include <sys/syscall.h>
#include <unistd.h>

// Lets a std::function serve as the body of a pthread. ThreadCreateTask moves it to the heap and
// hands the pointer to ThreadEntry, which owns it from then on and frees it once the body returns.
// The default stack size is shared atomic state, read at each creation that passes no size, so a
// change affects later threads only.
static std::atomic<size_t> s_defaultStackSize{0};

void ThreadSetDefaultStackSize(size_t size)
{
   s_defaultStackSize = size;
}

size_t ThreadGetDefaultStackSize()
{
   return s_defaultStackSize;
}

static void *ThreadEntry(void *arg)
{
   std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()> *>(arg));
   (*body)();
   return nullptr;
}

THREAD ThreadCreateTask(std::function<void()> body, size_t stackSize, bool joinable)
{
   pthread_attr_t attr;
   pthread_attr_init(&attr);
   if (stackSize == 0)
      stackSize = s_defaultStackSize;
   if (stackSize > 0)
   {
      // pthread_attr_setstacksize rejects a size below this minimum, which would leave the
      // attribute's default in force.
      if (stackSize < static_cast<size_t>(PTHREAD_STACK_MIN))
         stackSize = PTHREAD_STACK_MIN;
      pthread_attr_setstacksize(&attr, stackSize);
   }
   pthread_attr_setdetachstate(&attr, joinable ? PTHREAD_CREATE_JOINABLE : PTHREAD_CREATE_DETACHED);

   auto *heapBody = new std::function<void()>(std::move(body));
   THREAD thread;
   int rc = pthread_create(&thread, &attr, ThreadEntry, heapBody);
   pthread_attr_destroy(&attr);
   if (rc != 0)
   {
      // ThreadEntry never ran, so the body still belongs to this function.
      delete heapBody;
      return INVALID_THREAD_HANDLE;
   }
   return thread;
}

bool ThreadJoin(THREAD thread)
{
   if (thread == INVALID_THREAD_HANDLE)
      return false;
   return pthread_join(thread, nullptr) == 0;
}

void ThreadDetach(THREAD thread)
{
   if (thread != INVALID_THREAD_HANDLE)
      pthread_detach(thread);
}

void ThreadSetName(THREAD thread, const char *name)
{
   // The kernel limit is 16 bytes with the terminating zero; longer names are
   // refused outright, so cut them (at a character boundary) instead.
   char shortName[16];
   size_t len = strlen(name);
   if (len > 15)
   {
      len = 15;
      // A byte of the form 10xxxxxx continues a UTF-8 character. With 14 ASCII bytes and then a
      // two-byte character, name[15] is such a byte, so len drops to 14 and the whole character
      // goes.
      while (len > 0 && (static_cast<unsigned char>(name[len]) & 0xC0) == 0x80)
         len--;
   }
   memcpy(shortName, name, len);
   shortName[len] = 0;
   pthread_setname_np(thread, shortName);
}

void ThreadSetName(const char *name)
{
   ThreadSetName(pthread_self(), name);
}

void ThreadSetName(const wchar_t *name)
{
   char *utf8 = UTF8StringFromWideString(name);
   ThreadSetName(pthread_self(), utf8);
   MemFree(utf8);
}

void ThreadSleepMs(uint32_t milliseconds)
{
   struct timespec ts;
   ts.tv_sec = milliseconds / 1000;
   ts.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
   // An interrupted nanosleep stores the time left in ts, so the retry sleeps only the rest.
   while (nanosleep(&ts, &ts) == -1 && errno == EINTR)
      ;
}

void ThreadSleep(uint32_t seconds)
{
   struct timespec ts;
   ts.tv_sec = seconds;
   ts.tv_nsec = 0;
   while (nanosleep(&ts, &ts) == -1 && errno == EINTR)
      ;
}

uint32_t GetCurrentThreadId()
{
   // The kernel's thread id, not the pthread_t the other functions here take.
   return static_cast<uint32_t>(syscall(SYS_gettid));
}
