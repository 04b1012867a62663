// The MIB compiler run that a client asks for: the compiler's output goes to
// the client as it comes, the new tree is loaded when it ends. One run goes
// on at a time across threads; the thread that started it may start more.
// The lock is taken by the requesting thread and given back by whichever
// thread destroys the run's executor, so it is an owner id with a depth in
// one atomic word rather than a mutex, which only its owner may unlock.
#include <ovcore-comm-snmp.h>
#include <ovcore-kernel-client-notifications.h>
#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp-notify-codes.h>
#include <ovcp.h>
#include <ovcpurelax.h>
#include <ovdirs.h>
#include <ovlog.h>
#include <ovprocexec.h>
#include <ovrcc.h>
#include <ovthread.h>

#include <atomic>
#include <memory>
#include <utility>

#define DEBUG_TAG L"snmp.mib"

namespace
{
// High word: owning thread id; low word: depth. 0 is free.
std::atomic<uint64_t> s_compilerLock{0};

constexpr int LOCK_RETRIES = 4000;

bool TryLockCompiler()
{
   uint64_t self = GetCurrentThreadId();
   uint64_t state = s_compilerLock.load();
   for (int attempt = 0; attempt <= LOCK_RETRIES; attempt++)
   {
      uint64_t depth = state & 0xFFFFFFFF;
      bool ownedByOther = (depth != 0) && ((state >> 32) != self);
      if (!ownedByOther)
      {
         uint64_t desired = (depth == 0) ? ((self << 32) | 1) : (state + 1);
         if (s_compilerLock.compare_exchange_weak(state, desired))
            return true;
         continue;
      }
      CpuRelax();
      state = s_compilerLock.load();
   }
   return false;
}

// One level; the last one frees the lock whatever thread gives it back.
void UnlockCompiler()
{
   uint64_t state = s_compilerLock.load();
   uint64_t desired;
   do
   {
      desired = ((state & 0xFFFFFFFF) > 1) ? (state - 1) : 0;
   } while (!s_compilerLock.compare_exchange_weak(state, desired));
}

class MibCompilerExecutor : public ProcessExecutor
{
   uint32_t m_requestId;
   MibCompilerReplySender m_send;

 protected:
   void onOutput(const char *text, size_t) override
   {
      OVCPMessage msg(CMD_COMMAND_OUTPUT, m_requestId);
      msg.setFieldFromMBString(VID_MESSAGE, text);
      m_send(msg);
   }

   void endOfOutput() override
   {
      OVCPMessage msg(CMD_REQUEST_COMPLETED, m_requestId);
      msg.setField(VID_RCC, static_cast<uint32_t>(RCC_SUCCESS));
      m_send(msg);
      ReloadMIBTree();
      NotifyClientSessions(NOTIFY_MIB_UPDATED, 0);
      ovlog_debug_tag(DEBUG_TAG, 6, L"CompileMibFiles: MIB compiler execution completed");
   }

 public:
   MibCompilerExecutor(const StringList &arguments, MibCompilerReplySender send, uint32_t requestId)
       : ProcessExecutor(arguments, true), m_requestId(requestId), m_send(std::move(send))
   {
      m_sendOutput = true;
   }

   ~MibCompilerExecutor() override { UnlockCompiler(); }
};

String FolderPath(OrvaneDirectoryType type, const wchar_t *name)
{
   wchar_t folder[MAX_PATH];
   GetOrvaneDirectory(type, folder);
   return String(folder) + name;
}

StringList CompilerArguments()
{
   StringList arguments;
   arguments.add(FolderPath(ovDirBinaries, L"/ovmibc"));
   arguments.add(L"-m");
   arguments.add(L"-a");
   arguments.add(L"-d");
   arguments.add(FolderPath(ovDirShared, L"/mibs"));
   arguments.add(L"-d");
   arguments.add(FolderPath(ovDirData, L"/mibs"));
   arguments.add(L"-o");
   arguments.add(FolderPath(ovDirData, L"/orvane.cmib"));
   return arguments;
}

// The arguments as one line for the log, each in double quotes.
String CommandLineText(const StringList &arguments)
{
   StringBuffer text;
   for (int i = 0; i < arguments.size(); i++)
   {
      if (i > 0)
         text.append(L" ");
      text.append(L"\"").append(arguments.get(i)).append(L"\"");
   }
   return text;
}
} // namespace

String GetMibCompilerCommandLine()
{
   return CommandLineText(CompilerArguments());
}

uint32_t CompileMibFiles(MibCompilerReplySender send, uint32_t requestId)
{
   if (!TryLockCompiler())
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"CompileMibFiles: MIB compiler already locked by another thread");
      return RCC_RESOURCE_BUSY;
   }
   StringList arguments = CompilerArguments();
   String commandLine = CommandLineText(arguments);
   ovlog_debug_tag(DEBUG_TAG, 6, L"CompileMibFiles: running MIB compiler as: %ls", commandLine.cstr());
   auto *executor = new MibCompilerExecutor(arguments, std::move(send), requestId);
   if (!executor->execute())
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"CompileMibFiles: cannot run MIB compiler (command line was %ls)", commandLine.cstr());
      delete executor;
      return RCC_INTERNAL_ERROR;
   }
   return RCC_SUCCESS;
}
