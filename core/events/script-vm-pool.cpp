// A pool of VMs loaded with one program (a rule's filter script), kept between runs and emptied
// when the program is compiled again.
#include "script-vm-pool.h"

#include "ovcore-script-objects-vm.h"

#include <ovsl-vm.h>

std::unique_ptr<PooledScriptVM> ScriptVMPool::take(const OVSL_Program *program, ScriptVMFailureReason *reason)
{
   uint64_t generation;
   {
      std::lock_guard<std::mutex> guard(m_lock);
      if (!m_idle.empty())
      {
         std::unique_ptr<PooledScriptVM> pooled = std::move(m_idle.back());
         m_idle.pop_back();
         *reason = SUCCESS;
         return pooled;
      }
      generation = m_generation;
   }
   ScriptVMHandle handle = CreateServerScriptVM(program, nullptr, nullptr);
   *reason = handle.reason;
   if (!handle.isValid())
      return nullptr;
   auto pooled = std::make_unique<PooledScriptVM>();
   pooled->generation = generation;
   pooled->vm.reset(handle.vm);
   return pooled;
}

void ScriptVMPool::release(std::unique_ptr<PooledScriptVM> vm)
{
   std::lock_guard<std::mutex> guard(m_lock);
   if (vm->generation == m_generation)
      m_idle.push_back(std::move(vm));
}

void ScriptVMPool::clear()
{
   std::lock_guard<std::mutex> guard(m_lock);
   m_idle.clear();
   m_generation++;
}
