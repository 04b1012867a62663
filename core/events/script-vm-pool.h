// VMs loaded with one program and kept between runs, so a script that runs
// for many events is loaded and prepared once per thread running it at the
// same time rather than once per event.
//
// A VM comes back as it went in: every run restores its globals, and what a
// run writes to storage goes to the server's persistent storage, as from
// any other server VM. The caller sets every global a run depends on before
// the run and removes those that do not apply to it.
//
// Thread-safety: any thread; a taken VM is the taker's until released.
#pragma once

#include <ovsl-library.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class OVSL_Program;
class OVSL_VM;

struct PooledScriptVM
{
   std::unique_ptr<OVSL_VM> vm;
   // The pool's clear count when it was made: one made before a clear is
   // not taken back.
   uint64_t generation;
};

class ScriptVMPool
{
 public:
   ScriptVMPool() = default;
   ScriptVMPool(const ScriptVMPool &) = delete;
   ScriptVMPool &operator=(const ScriptVMPool &) = delete;

   // An idle VM or a new one loaded with the program, which must be the
   // same on every call until clear; null with the reason
   // CreateServerScriptVM gives when none can be made.
   std::unique_ptr<PooledScriptVM> take(const OVSL_Program *program, ScriptVMFailureReason *reason);
   void release(std::unique_ptr<PooledScriptVM> vm);
   // Frees the idle VMs, and those taken when they come back, before the
   // program goes.
   void clear();

 private:
   std::mutex m_lock;
   std::vector<std::unique_ptr<PooledScriptVM>> m_idle;
   uint64_t m_generation = 0;
};
