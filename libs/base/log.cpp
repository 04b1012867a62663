// The logger: lines as text or JSON routed to the log file, a background writer, standard output,
// syslog or the journal, echoed to the console, with debug lines by tag and rotation.
#include "log-internal.h"
#include "ovmutex.h"
#include "ovthread.h"
#include "ovtime.h"
#include "ovunicode.h"
#include "ovunicode-string.h"

#include <atomic>
#include <cstdio>
#include <jansson.h>
#include <syslog.h>

typedef void (*ConsoleWriter)(const wchar_t *format, ...);
typedef void (*DebugWriter)(const wchar_t *tag, const wchar_t *format, va_list args);

// s_lock (recursive, so that the rotation hook can log) guards the target
// settings and the file; writers are called without it, as they may lock
// things of their own that other threads hold while logging.
static Mutex s_lock;
static bool s_open = false;
static uint32_t s_flags = 0;
static LogFile s_file;
static RotationPolicy s_policy;
// Set for the length of a rotation and its hook: lines the hook logs come back into WriteToFile
// through the recursive lock and must not start another rotation.
static bool s_rotating = false;
static void (*s_rotationHook)() = nullptr;
static std::atomic<ConsoleWriter> s_consoleWriter{nullptr};
static std::atomic<DebugWriter> s_debugWriter{nullptr};
static std::atomic<bool> s_echoBeforeOpen{true};

// Background writer: callers append to s_pending, the thread writes it out.
static FastMutex s_pendingLock;
// Guarded by s_pendingLock alone. That lock may be taken while s_lock is held, as WriteToTarget
// does, but never the other way round, or two threads could block each other.
static std::string s_pending;
static Condition s_pendingReady(false);
static std::atomic<bool> s_writerStop{false};
static THREAD s_writerThread = INVALID_THREAD_HANDLE;

static char SeverityCode(int16_t severity)
{
   switch (severity)
   {
      case OVLOG_ERROR:
         return 'E';
      case OVLOG_WARNING:
         return 'W';
      case OVLOG_INFO:
         return 'I';
      default:
         return 'D';
   }
}

static const char *SeverityName(int16_t severity)
{
   switch (severity)
   {
      case OVLOG_ERROR:
         return "error";
      case OVLOG_WARNING:
         return "warning";
      case OVLOG_INFO:
         return "info";
      default:
         return "debug";
   }
}

static int SyslogPriority(int16_t severity)
{
   switch (severity)
   {
      case OVLOG_ERROR:
         return LOG_ERR;
      case OVLOG_WARNING:
         return LOG_WARNING;
      case OVLOG_INFO:
         return LOG_INFO;
      default:
         return LOG_DEBUG;
   }
}

static std::string TimeStamp()
{
   // Seconds and milliseconds come from one clock reading, so they cannot disagree: 12999 gives
   // second 12 and .999.
   int64_t now = GetCurrentTimeMs();
   struct tm lt = LocalTime(static_cast<time_t>(now / 1000));
   char buffer[64];
   snprintf(buffer, sizeof(buffer), "%04d.%02d.%02d %02d:%02d:%02d.%03d", lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour,
            lt.tm_min, lt.tm_sec, static_cast<int>(now % 1000));
   return buffer;
}

static std::string TextLine(int16_t severity, const std::string &tag, const std::string &message)
{
   char prefix[96];
   // Only the parts of bounded length go through the buffer; the tag is appended to the string and
   // may have any length.
   snprintf(prefix, sizeof(prefix), " *%c* [%7u] [", SeverityCode(severity), GetCurrentThreadId());
   std::string line = TimeStamp() + prefix + tag;
   // Pads short tags so that messages line up: "db.pool", 7 bytes, gets 13 spaces. Longer tags are
   // kept whole.
   if (tag.size() < 20)
      line.append(20 - tag.size(), ' ');
   return line + "] " + message + "\n";
}

static std::string JsonLine(int16_t severity, const std::string &tag, const std::string &message)
{
   json_t *record = json_object();
   json_object_set_new(record, "timestamp", json_string(TimeStamp().c_str()));
   json_object_set_new(record, "severity", json_string(SeverityName(severity)));
   json_object_set_new(record, "tag", json_string(tag.c_str()));
   json_object_set_new(record, "thread", json_integer(GetCurrentThreadId()));
   // json_string gives null for text that is not valid UTF-8, and json_object_set_new then adds
   // nothing, so the record lacks that member but is still written.
   json_object_set_new(record, "message", json_string(message.c_str()));
   char *text = json_dumps(record, JSON_COMPACT | JSON_PRESERVE_ORDER);
   json_decref(record);
   std::string line = (text != nullptr) ? std::string(text) + "\n" : std::string();
   free(text);
   return line;
}

// Caller holds s_lock.
static void WriteToFile(const std::string &data)
{
   if (!s_file.isOpen())
      return;
   s_file.write(data.data(), data.size());
   // The check follows the write, so the file may pass maxSize by its last data, and the data of
   // one call is not split between two files.
   if (!s_rotating && s_file.rotationDue(s_policy, time(nullptr)))
   {
      s_rotating = true;
      s_file.rotate(s_policy);
      if (s_rotationHook != nullptr)
         s_rotationHook();
      s_rotating = false;
   }
}

static void FlushPending()
{
   std::string data;
   s_pendingLock.lock();
   // The swap takes the whole queue in one step. s_pendingLock is let go before s_lock is taken,
   // which keeps the lock order.
   data.swap(s_pending);
   s_pendingLock.unlock();
   if (data.empty())
      return;
   LockGuard guard(s_lock);
   WriteToFile(data);
}

static void BackgroundWriter()
{
   ThreadSetName("LogWriter");
   while (!s_writerStop)
   {
      s_pendingReady.wait(1000);
      FlushPending();
   }
   FlushPending();
}

// The flags of the open log, or -1 when the log is not open.
static int64_t WriteToTarget(int16_t severity, const std::string &tag, const std::string &message)
{
   // One target gets the line, tried in this order: syslog, journal, standard output, background
   // queue, file. The flags are read under the lock so that the caller can act on them after it is
   // let go; being unsigned 32-bit values widened to 64, they can never equal -1.
   LockGuard guard(s_lock);
   if (!s_open)
      return -1;
   if (s_flags & OVLOG_USE_SYSLOG)
   {
      if (tag.empty())
         syslog(SyslogPriority(severity), "%s", message.c_str());
      else
         syslog(SyslogPriority(severity), "[%s] %s", tag.c_str(), message.c_str());
      return s_flags;
   }
   if (s_flags & OVLOG_USE_SYSTEMD)
   {
      // The journal reads the "<N>" prefix as the line's priority.
      fprintf(stderr, "<%d>[%s] %s\n", SyslogPriority(severity), tag.c_str(), message.c_str());
      return s_flags;
   }
   std::string line = (s_flags & OVLOG_JSON_FORMAT) ? JsonLine(severity, tag, message) : TextLine(severity, tag, message);
   if (s_flags & OVLOG_USE_STDOUT)
   {
      fputs(line.c_str(), stdout);
      // Without the flush, output to a pipe or file would sit in the stdio buffer.
      fflush(stdout);
   }
   else if (s_flags & OVLOG_BACKGROUND_WRITER)
   {
      s_pendingLock.lock();
      s_pending.append(line);
      s_pendingLock.unlock();
      s_pendingReady.set();
   }
   else
   {
      WriteToFile(line);
   }
   return s_flags;
}

static void EchoToConsole(int16_t severity, const std::string &tag, const std::string &message)
{
   std::string line = TextLine(severity, tag, message);
   line.pop_back(); // the writer adds the line end
   // Loaded once: the pointer tested is the one called, even if another thread clears it in
   // between.
   ConsoleWriter writer = s_consoleWriter;
   if (writer != nullptr)
   {
      wchar_t *wide = WideStringFromUTF8String(line.c_str());
      writer(L"%ls\n", wide);
      MemFree(wide);
   }
   else
   {
      fprintf(stdout, "%s\n", line.c_str());
   }
}

static void WriteMessage(int16_t severity, const wchar_t *tag, const wchar_t *format, va_list args, bool sentToDebugWriter)
{
   // Formatting and conversion come before WriteToTarget takes s_lock, so a long message does not
   // hold up other threads.
   StringBuffer message;
   message.appendFormattedStringV(format, args);
   std::string tagText = WideToUTF8(tag);
   std::string messageText = WideToUTF8(message.cstr());

   int64_t flags = WriteToTarget(severity, tagText, messageText);
   if (flags == -1)
   {
      // Nothing is lost before the log is open; the debug writer already showed its lines.
      if (!sentToDebugWriter && s_echoBeforeOpen)
         fputs(TextLine(severity, tagText, messageText).c_str(), stderr);
      return;
   }
   if (flags & OVLOG_PRINT_TO_CONSOLE)
      EchoToConsole(severity, tagText, messageText);
}

void ovlog_write_tag2(int16_t severity, const wchar_t *tag, const wchar_t *format, va_list args)
{
   WriteMessage(severity, tag, format, args, false);
}

void ovlog_write_tag(int16_t severity, const wchar_t *tag, const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   WriteMessage(severity, tag, format, args, false);
   va_end(args);
}

void ovlog_write(int16_t severity, const wchar_t *format, ...)
{
   va_list args;
   va_start(args, format);
   WriteMessage(severity, nullptr, format, args, false);
   va_end(args);
}

// Called only for lines that passed the level filter.
static void WriteDebug(const wchar_t *tag, const wchar_t *format, va_list args)
{
   // One load decides both whether the writer is called and whether WriteMessage may echo the line
   // while the log is not open.
   DebugWriter writer = s_debugWriter;
   if (writer != nullptr)
   {
      va_list copy;
      // The writer uses up its list, and WriteMessage still needs args afterwards.
      va_copy(copy, args);
      writer(tag, format, copy);
      va_end(copy);
   }
   WriteMessage(OVLOG_DEBUG, tag, format, args, writer != nullptr);
}

void ovlog_debug_tag2(const wchar_t *tag, int level, const wchar_t *format, va_list args)
{
   if (IsDebugLevelEnabled(tag, level))
      WriteDebug(tag, format, args);
}

void ovlog_debug_tag(const wchar_t *tag, int level, const wchar_t *format, ...)
{
   // Filtered before formatting, so a dropped debug line costs little more than the level check.
   if (!IsDebugLevelEnabled(tag, level))
      return;
   va_list args;
   va_start(args, format);
   WriteDebug(tag, format, args);
   va_end(args);
}

void ovlog_debug(int level, const wchar_t *format, ...)
{
   if (!IsDebugLevelEnabled(nullptr, level))
      return;
   va_list args;
   va_start(args, format);
   WriteDebug(nullptr, format, args);
   va_end(args);
}

void ovlog_debug_tag_object2(const wchar_t *tag, uint32_t objectId, int level, const wchar_t *format, va_list args)
{
   // The object id only picks the level: for tag "node" and id 5, "node.5" is looked up, then
   // "node", then the default. The line itself carries the plain tag.
   if (IsObjectDebugLevelEnabled(tag, objectId, level))
      WriteDebug(tag, format, args);
}

bool ovlog_is_object_debug_enabled(const wchar_t *tag, uint32_t objectId, int level)
{
   return IsObjectDebugLevelEnabled(tag, objectId, level);
}

void ovlog_debug_tag_object(const wchar_t *tag, uint32_t objectId, int level, const wchar_t *format, ...)
{
   if (!IsObjectDebugLevelEnabled(tag, objectId, level))
      return;
   va_list args;
   va_start(args, format);
   WriteDebug(tag, format, args);
   va_end(args);
}

bool ovlog_open(const wchar_t *logName, uint32_t flags)
{
   // Ends any earlier log first, and before s_lock is taken: closing joins the writer thread,
   // which needs that lock for its last flush.
   ovlog_close();
   LockGuard guard(s_lock);
   std::string name = WideToUTF8(logName);
   if (flags & OVLOG_USE_SYSLOG)
   {
      static std::string s_ident; // openlog keeps the pointer
      s_ident = name;
      openlog(s_ident.c_str(), LOG_PID, LOG_DAEMON);
   }
   else if (!(flags & (OVLOG_USE_SYSTEMD | OVLOG_USE_STDOUT)))
   {
      if (!s_file.open(name.c_str()))
         return false;
      if (flags & OVLOG_BACKGROUND_WRITER)
      {
         // An earlier ovlog_close leaves the flag true, and the new thread would then end after
         // one flush, so it is cleared before the thread starts.
         s_writerStop = false;
         s_writerThread = ThreadCreateTask(BackgroundWriter, 0, true);
         if (s_writerThread == INVALID_THREAD_HANDLE)
            flags &= ~OVLOG_BACKGROUND_WRITER; // write directly rather than not at all
      }
   }
   s_flags = flags;
   s_open = true;
   return true;
}

void ovlog_close()
{
   THREAD writer;
   {
      LockGuard guard(s_lock);
      if (!s_open)
         return;
      // The handle is taken out under the lock, so two closing threads cannot both join it.
      writer = s_writerThread;
      s_writerThread = INVALID_THREAD_HANDLE;
   }
   if (writer != INVALID_THREAD_HANDLE)
   {
      s_writerStop = true;
      s_pendingReady.set();
      // Joined without s_lock: the thread takes it to write its last lines, and holding it here
      // would block both for good.
      ThreadJoin(writer);
   }
   LockGuard guard(s_lock);
   // Must come before the file is closed. FlushPending takes s_lock again, which the recursive
   // lock allows.
   FlushPending(); // lines queued after the writer thread's last pass
   if (s_flags & OVLOG_USE_SYSLOG)
      closelog();
   s_file.close();
   s_open = false;
   s_flags = 0;
}

bool ovlog_set_rotation_policy(int rotationMode, uint64_t maxLogSize, int historySize, const wchar_t *dailySuffix)
{
   if (rotationMode < OVLOG_ROTATION_DISABLED || rotationMode > OVLOG_ROTATION_BY_SIZE)
      return false;
   // The lower limit holds for rotation by size only; in the other modes maxLogSize is stored but
   // not consulted.
   if (rotationMode == OVLOG_ROTATION_BY_SIZE && maxLogSize < 1024)
      return false;
   if (historySize < 0 || historySize > 128)
      return false;
   LockGuard guard(s_lock);
   s_policy.mode = rotationMode;
   s_policy.maxSize = maxLogSize;
   s_policy.historySize = historySize;
   s_policy.dailySuffix = (dailySuffix != nullptr && *dailySuffix != 0) ? WideToUTF8(dailySuffix) : "%Y%m%d";
   return true;
}

bool ovlog_rotate()
{
   // Queued lines belong to the old file, so they are written before it is renamed.
   FlushPending();
   LockGuard guard(s_lock);
   // There is no file with syslog, the journal or standard output; a call from within the rotation
   // hook also ends here.
   if (!s_file.isOpen() || s_rotating)
      return false;
   s_rotating = true;
   bool success = s_file.rotate(s_policy);
   // Runs even when the rotation failed, and with s_lock held: the hook may log, but must not wait
   // for another thread that logs.
   if (s_rotationHook != nullptr)
      s_rotationHook();
   s_rotating = false;
   return success;
}

void ovlog_set_rotation_hook(void (*hook)())
{
   LockGuard guard(s_lock);
   s_rotationHook = hook;
}

void ovlog_set_console_writer(void (*writer)(const wchar_t *format, ...))
{
   // Null returns the echo to standard output. A thread that loaded the old writer may still call
   // it after this returns.
   s_consoleWriter = writer;
}

void ovlog_set_debug_writer(void (*writer)(const wchar_t *tag, const wchar_t *format, va_list args))
{
   s_debugWriter = writer;
}

void SetLogEchoBeforeOpen(bool echo)
{
   // Applies after ovlog_close too, since s_open is then false again.
   s_echoBeforeOpen = echo;
}
