// Query script output handed to the caller.
#include "ovcore-script-objects-query.h"

void OVSL_OutputCallbackEnv::print(const wchar_t *text)
{
   if (m_callback)
      m_callback(text);
}

void OVSL_OutputCallbackEnv::trace(int level, const wchar_t *text)
{
   if (m_callback)
      m_callback((String(text) + L"\n").cstr());
   OVSL_ServerEnv::trace(level, text);
}
