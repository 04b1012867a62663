// Dumps of a running process for support: gcore's core file of the given process, with a note of
// the build beside it, compressed and readable by its owner only.
#include "launcher.h"

#include <ovcore-kernel-config.h>
#include <ovdeflate.h>
#include <ovprocexec.h>
#include <ovterminal.h>
#include <ovversion.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// gcore reports its progress and the debugger's warnings; they are shown
// only when the dump fails.
class DumpWriter : public ProcessExecutor
{
   std::string m_output;

 protected:
   void onOutput(const char *text, size_t length) override { m_output.append(text, length); }

 public:
   explicit DumpWriter(const StringList &arguments) : ProcessExecutor(arguments) { m_sendOutput = true; }
   ~DumpWriter() override { waitForCompletion(INFINITE); }
   const std::string &output() const { return m_output; }
};
} // namespace

// A process id as an unsigned number in decimal, octal (leading 0) or
// hexadecimal (leading 0x); 0 when the text is not one, since no process
// can be dumped under that id.
static pid_t ParseProcessId(const char *text)
{
   char *end;
   errno = 0;
   unsigned long value = strtoul(text, &end, 0);
   if (end == text || *end != 0 || errno != 0 || value > INT32_MAX || text[0] == '-')
      return 0;
   return static_cast<pid_t>(value);
}

// The process must exist and this user must be allowed to signal (and so
// trace) it.
static bool CanOpenProcess(pid_t pid)
{
   if (pid <= 0)
   {
      errno = ESRCH;
      return false;
   }
   return kill(pid, 0) == 0;
}

// The build that wrote the dump, for whoever reads it later.
static void WriteVersionNote(const String &dumpPath)
{
   String notePath = dumpPath + L".txt";
   char *path = notePath.getUTF8String();
   FILE *file = fopen(path, "w");
   MemFree(path);
   if (file == nullptr)
      return;
   fprintf(file, "Version=%s; BuildTag=%s\n", ORVANE_VERSION_STRING_A, ORVANE_BUILD_TAG_A);
   fclose(file);
}

// gcore names its file "<prefix>.<pid>"; the dump then takes its own name.
static bool WriteCoreDump(pid_t pid, const String &dumpPath)
{
   String prefix = dumpPath + L".gcore";
   StringList arguments;
   arguments.add(L"gcore");
   arguments.add(L"-a");
   arguments.add(L"-o");
   arguments.add(prefix);
   arguments.add(static_cast<int32_t>(pid));

   DumpWriter writer(arguments);
   bool written = writer.execute() && writer.waitForCompletion(INFINITE) && (writer.getExitCode() == 0);
   String gcoreFile = prefix + String::format(L".%d", static_cast<int>(pid));
   char *from = gcoreFile.getUTF8String();
   char *to = dumpPath.getUTF8String();
   if (written)
      written = (rename(from, to) == 0);
   else
      unlink(from);
   MemFree(from);
   MemFree(to);
   if (!written && !writer.output().empty())
      WriteToTerminalEx(L"%s", writer.output().c_str());
   return written;
}

static bool CreateDumpFile(const String &dumpPath)
{
   char *path = dumpPath.getUTF8String();
   int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
   MemFree(path);
   if (fd < 0)
      return false;
   close(fd);
   return true;
}

static void RemoveFile(const String &file)
{
   char *path = file.getUTF8String();
   unlink(path);
   MemFree(path);
}

int WriteProcessDump(const char *processId)
{
   // A dump holds the process's memory, secrets included: only its owner
   // may read it, the debugger's file and the compressed one alike.
   umask(077);
   pid_t pid = ParseProcessId(processId);
   WriteToTerminalEx(L"INFO: Starting minidump for process %d\n", static_cast<int>(pid));
   if (!CanOpenProcess(pid))
   {
      WriteToTerminalEx(L"ERROR: cannot open process %d (%s)\n", static_cast<int>(pid), strerror(errno));
      return EXIT_CODE_OPTION_ACTION;
   }

   String dumpPath = String::format(L"%ls/orvaned-%d-%lld.core", g_szDumpDir, static_cast<int>(pid), static_cast<long long>(time(nullptr)));
   if (!CreateDumpFile(dumpPath))
   {
      WriteToTerminalEx(L"ERROR: cannot create file for minidump (%s)\n", strerror(errno));
      return EXIT_CODE_OPTION_ACTION;
   }

   if (WriteCoreDump(pid, dumpPath))
   {
      WriteVersionNote(dumpPath);
      if (DeflateFile(dumpPath.cstr()))
         RemoveFile(dumpPath);
      WriteToTerminal(L"INFO: Minidump created successfully\n");
   }
   else
   {
      RemoveFile(dumpPath);
      WriteToTerminal(L"INFO: Minidump creation failed\n");
   }
   return EXIT_CODE_OPTION_ACTION;
}
