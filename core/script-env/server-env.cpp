#include "ovcore-script-env-server.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-modules.h"
#include "ovcore-script-objects.h"

#include <ovlog.h>
#include <ovsl-value-manager.h>
#include <ovsrvconsole.h>

#include <cstring>

#define SCRIPT_TRACE_TAG L"ovsl.trace"

OVSL_ServerEnv::OVSL_ServerEnv(bool enableSqlQuery) : m_enableSqlQuery(enableSqlQuery)
{
   setLibrary(GetServerScriptLibrary());
   ForEachModuleEntry(&OVMODULE::pfOVSLServerEnvConfig,
                      [this](const OVMODULE &, void (*configure)(OVSL_ServerEnv *))
                      {
                         configure(this);
                         return false;
                      });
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

OVSL_Value *OVSL_ServerEnv::getConstantValue(const OVSL_Identifier &name, OVSL_ValueManager *manager)
{
   static const char *const markerNames[4] = {"DataCollection::ERROR", "DataCollection::INVALID_DATA", "DataCollection::NO_SUCH_INSTANCE",
                                              "DataCollection::NOT_SUPPORTED"};
   for (int i = 0; i < 4; i++)
   {
      if (strlen(markerNames[i]) == name.length && strncmp(markerNames[i], name.value, name.length) == 0)
         return manager->createValue(g_dcErrorGuids[i]);
   }
   return OVSL_Environment::getConstantValue(name, manager);
}
