// Child processes: start a program, stream or capture its output, wait for
// it with a time-out, stop it, read its exit code.
//
// A command is run without a shell unless the caller asks for one. Without
// a shell the command line is split into program and arguments: either the
// list form "['program', 'arg one', 'it''s']" (single-quoted items, a quote
// inside an item doubled) or blank-separated words where double quotes
// group blanks into one word. A command starting with "[" (after white
// space: IsListFormCommand) is always the list form and never goes through a
// shell. Shell mode ("/bin/sh -c") exists for commands that
// operators configure as shell command lines; never build such a line from
// outside input.
//
// The child inherits the server's environment, with the variables set through
// setEnvironmentVariable added or replacing those of the same name: the way to
// hand a shell command values it must never parse as shell text.
//
// The child gets /dev/null as standard input and its own process group, so
// stop() ends it together with anything it started. Output hooks run on the
// executor's own monitor thread.
//
// Thread-safety: waitForCompletion, isRunning, getExitCode and stop may be
// called from any thread; execute from one thread at a time. An executor
// whose hooks are overridden must have ended (waitForCompletion or stop)
// before its derived part is destroyed; the destructor stops a process that
// still runs. A self-destructing executor deletes itself when its process
// has ended and must not be touched after a successful execute().
#pragma once

#include "ovmutex.h"
#include "ovstrlist.h"
#include <string>

struct ProcessExecutorState;

class ProcessExecutor
{
   uint32_t m_id;
   String m_command;
   bool m_shellExecute;
   bool m_selfDestruct;
   StringList m_environment; // "NAME=value"
   ProcessExecutorState *m_state;

   void monitor();
   bool readOutput(int fd, int *status);
   void finish(int status);

protected:
   bool m_sendOutput;     // deliver output to onOutput/endOfOutput
   bool m_includeStderr;  // with m_sendOutput: standard error joins the output

   // A chunk of output, zero-terminated; length excludes the terminator.
   virtual void onOutput(const char *text, size_t length);
   // After the last chunk, once the output has ended.
   virtual void endOfOutput();

public:
   ProcessExecutor(const wchar_t *command, bool shellExecute, bool selfDestruct = false);
   // Program and arguments as separate texts; never run through a shell.
   explicit ProcessExecutor(const StringList &arguments, bool selfDestruct = false);
   ProcessExecutor(const ProcessExecutor &) = delete;
   ProcessExecutor &operator=(const ProcessExecutor &) = delete;
   virtual ~ProcessExecutor();

   // For the next execute(); a name set twice keeps the last value.
   void setEnvironmentVariable(const wchar_t *name, const wchar_t *value);

   // Starts the process; false when it cannot be started (the reason is
   // logged under "proc.exec" without the command line, which may hold
   // secrets) or when it already runs.
   virtual bool execute();
   // Ends the process group (SIGTERM, SIGKILL after two seconds) and waits
   // until the executor has finished.
   virtual void stop();
   // True when the process has ended within the time-out (milliseconds).
   bool waitForCompletion(uint32_t timeout = INFINITE);
   bool isRunning() const;

   // Exit status when the process exited, 128 + signal number when a signal
   // ended it, -1 before it ended.
   int getExitCode() const;
   pid_t getProcessId() const;
   uint32_t getId() const { return m_id; }
   const wchar_t *getCommand() const { return m_command.cstr(); }

   // Starts the command and lets it run on its own; true when it started.
   static bool execute(const wchar_t *command, bool shellExecute);
};

// Collects the output in memory. By default only standard output is
// collected (standard error stays the caller's), so a command whose output
// is a value (a password, a token) is not mixed with its diagnostics.
class OutputCapturingProcessExecutor : public ProcessExecutor
{
   mutable Mutex m_outputLock;
   std::string m_output;

protected:
   void onOutput(const char *text, size_t length) override;

public:
   OutputCapturingProcessExecutor(const wchar_t *command, bool shellExecute, bool includeStderr = false);
   ~OutputCapturingProcessExecutor() override;

   bool execute() override;
   // The output as zero-terminated bytes; read only after the process ended.
   const char *getOutput() const { return m_output.c_str(); }
   size_t getOutputSize() const { return m_output.size(); }
   // A copy of what was collected so far, safe while the process runs.
   std::string getOutputSoFar() const;
};
