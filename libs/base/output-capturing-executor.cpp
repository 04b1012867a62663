// A child process whose output is collected in memory for its caller to read.
#include "ovprocexec.h"

OutputCapturingProcessExecutor::OutputCapturingProcessExecutor(const wchar_t *command, bool shellExecute, bool includeStderr)
   : ProcessExecutor(command, shellExecute, false)
{
   m_sendOutput = true;
   m_includeStderr = includeStderr;
}

// The monitor thread calls onOutput of this class; it must have ended
// before this part of the object goes.
OutputCapturingProcessExecutor::~OutputCapturingProcessExecutor()
{
   stop();
   waitForCompletion();
}

void OutputCapturingProcessExecutor::onOutput(const char *text, size_t length)
{
   LockGuard guard(m_outputLock);
   m_output.append(text, length);
}

bool OutputCapturingProcessExecutor::execute()
{
   {
      LockGuard guard(m_outputLock);
      m_output.clear();
   }
   return ProcessExecutor::execute();
}

std::string OutputCapturingProcessExecutor::getOutputSoFar() const
{
   LockGuard guard(m_outputLock);
   return m_output;
}
