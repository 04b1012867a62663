// Ad-hoc scripts whose output a web client follows over a WebSocket. The
// request compiles the script and answers with a one-time token; the run
// waits on a thread of its own until the client opens
// "v1/script-executions/output/:token" (30 s at the most, else the run is
// cancelled), then runs the script, sends what it prints, its result and
// its end as JSON text messages and closes the connection. The owner stops
// a run over the WebSocket or with a request; a client that leaves stops it
// too.
//
// Thread-safety: the request, the run thread, the connection's reader and
// stop requests share an execution. The VM lock guards the VM and the stop
// flag and is never held while the script runs, so a stop reaches the
// running script at once; the session's send lock serialises its frames.
#pragma once

#include "output-websocket-session.h"

#include <ovcore-script-env-server.h>

#include <ovmutex.h>
#include <ovsl-vm.h>

#include <memory>
#include <vector>

class ScriptExecution : public OutputWebSocketSession
{
 public:
   ScriptExecution(uint32_t userId, bool resultAsMap);
   ~ScriptExecution() override;

   uint32_t getId() const { return m_id; }
   uint32_t getUserId() const { return m_userId; }

   // Takes the VM and the arguments over, registers the execution under
   // its identifier and a new token, starts the run thread and returns the
   // token; a null token when no thread could be started.
   uuid start(OVSL_VM *vm, std::vector<OVSL_Value *> arguments);
   // Asks the run to stop; before the run it keeps it from starting.
   void stop();

 protected:
   // {"type": "stop"} stops the run; anything else is answered as invalid.
   void onTextMessage(const char *text, size_t length) override;
   // A run whose client has gone is stopped.
   void onClientGone() override;

 private:
   const uint32_t m_id;
   const uint32_t m_userId;
   const bool m_resultAsMap;

   Mutex m_vmLock;
   OVSL_VM *m_vm = nullptr;
   std::vector<OVSL_Value *> m_arguments;
   bool m_stopRequested = false;

   void run();
   bool runScript();
   bool isStopRequested();
   void destroyVM();
};
// Executions by identifier from their start to the end of their run.
std::shared_ptr<ScriptExecution> FindScriptExecution(uint32_t id);

// The environment of a streamed run: what the script prints or traces goes
// to the execution's client. The execution owns the VM, which owns this.
class OVSL_ScriptExecutionEnv : public OVSL_ServerEnv
{
 public:
   explicit OVSL_ScriptExecutionEnv(ScriptExecution *execution) : OVSL_ServerEnv(false), m_execution(execution) {}

   void print(const wchar_t *text) override;
   void trace(int level, const wchar_t *text) override;

 private:
   ScriptExecution *m_execution;
};
