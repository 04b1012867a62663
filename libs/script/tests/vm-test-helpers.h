// Test helpers for the virtual machine: compiling a source into a VM and
// reading a run's outcome.
#pragma once

#include <gtest/gtest.h>
#include <ovsl.h>
#include <atomic>
#include <string>
#include <thread>

inline std::string Narrow(const wchar_t *text)
{
   std::string result;
   for (const wchar_t *p = text; *p != 0; p++)
      result += static_cast<char>(*p);
   return result;
}

// A VM with the source loaded, or a test failure (the VM owns the environment).
inline OVSL_VM *CompileVM(const char *source, OVSL_Environment *env = nullptr)
{
   OVSL_CompilationDiagnostic diag;
   OVSL_VM *vm = OVSLCompileAndCreateVM(source, (env != nullptr) ? env : new OVSL_Environment(), &diag);
   EXPECT_NE(vm, nullptr) << Narrow(diag.errorText.cstr());
   return vm;
}

// The result's string form after a successful run, else "error N: text".
inline std::string Outcome(OVSL_VM *vm, bool success)
{
   if (success)
      return (vm->getResult() != nullptr) ? Narrow(vm->getResult()->getValueAsCString()) : "(no result)";
   return "error " + std::to_string(vm->getErrorCode()) + ": " + Narrow(vm->getErrorText());
}

// Runs the VM while another thread asks every VM to stop, again and again
// until the run ends: a run clears a request that came before it started.
inline bool RunWhileStopIsRequested(OVSL_VM *vm)
{
   std::atomic<bool> finished(false);
   std::thread stopper([&finished]() {
      while (!finished.load())
      {
         OVSL_VM::stopAll();
         std::this_thread::yield();
      }
   });
   bool success = vm->run();
   finished = true;
   stopper.join();
   return success;
}
