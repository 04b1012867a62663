// A console that collects what commands print, for output handed back to a
// client or a script instead of shown on a terminal. Colour sequences are for
// terminals only, so they are dropped on the way in.
//
// Thread-safety: write and getOutput may be called from any thread; each text
// is appended whole.
#pragma once

#include "ovsrvconsole.h"

#include <ovmutex.h>
#include <ovstring.h>

class StringBufferConsole : public ServerConsole
{
 public:
   StringBufferConsole() : ServerConsole(true) {}

   void write(const wchar_t *text) override;

   String getOutput() const
   {
      LockGuard lock(m_mutex);
      return m_output;
   }

 private:
   StringBuffer m_output;
   mutable Mutex m_mutex;
};
