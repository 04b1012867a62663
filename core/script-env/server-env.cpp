#include "ovcore-script-env-server.h"
#include "ovcore-script-objects.h"

#include <ovlog.h>
#include <ovsrvconsole.h>

#define SCRIPT_TRACE_TAG L"ovsl.trace"

OVSL_ServerEnv::OVSL_ServerEnv(bool enableSqlQuery) : m_enableSqlQuery(enableSqlQuery)
{
   setLibrary(GetServerScriptLibrary());
}

void OVSL_ServerEnv::print(const wchar_t *text)
{
   if (m_console == nullptr)
      OVSL_Environment::print(text);
   else
      m_console->write((text != nullptr) ? text : L"(null)");
}

void OVSL_ServerEnv::trace(int level, const wchar_t *text)
{
   if (level == 0)
      ovlog_write_tag(OVLOG_INFO, SCRIPT_TRACE_TAG, L"%ls", text);
   else
      ovlog_debug_tag(SCRIPT_TRACE_TAG, level, L"%ls", text);
}
