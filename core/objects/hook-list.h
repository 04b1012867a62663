// The hooks of one kind that the layers above the object model add at
// start-up, in the order added; adding one again changes nothing, so the
// start-up and the tests may both register.
//
// Thread-safety: added on the start-up thread before any object exists and
// only read afterwards.
#pragma once

#include <algorithm>
#include <vector>

template <typename Hook> class HookList
{
 public:
   void add(Hook hook)
   {
      if (std::find(m_hooks.begin(), m_hooks.end(), hook) == m_hooks.end())
         m_hooks.push_back(hook);
   }
   typename std::vector<Hook>::const_iterator begin() const { return m_hooks.begin(); }
   typename std::vector<Hook>::const_iterator end() const { return m_hooks.end(); }

 private:
   std::vector<Hook> m_hooks;
};
