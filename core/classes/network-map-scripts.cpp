// A network map's object filter and link styling script: compiled as they
// are set and reported under the object type "Network map", as the server's
// other filter scripts, and the filter run for each object a topology
// builder would put on the map, on a VM that may not write while scripts
// are restricted.
#include "ovcore-classes-networkmap.h"
#include "ovcore-script-objects-security.h"
#include "ovcore-script-objects-vm.h"

#include <ovlog.h>
#include <ovsl-program.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>

namespace
{
const wchar_t *const MAP_SCRIPT_TAG = L"netmap";
const wchar_t *const MAP_SCRIPT_CONTEXT = L"Network map";
} // namespace

OVSL_Program *NetworkMap::compileScript(const String &source, const wchar_t *kind) const
{
   if (source.isEmpty())
      return nullptr;
   return CompileServerScript(source, MAP_SCRIPT_CONTEXT, this, 0, L"NetworkMap::%ls::%ls", name, kind);
}

void NetworkMap::compileScripts()
{
   m_filter.reset(compileScript(m_filterSource, L"Filter"));
   m_linkStylingScript.reset(compileScript(m_linkStylingScriptSource, L"LinkStylingScript"));
}

void NetworkMap::setFilter(const wchar_t *source)
{
   LockGuard guard(m_mutex);
   m_filterSource = (source != nullptr) ? source : L"";
   m_filter.reset(compileScript(m_filterSource, L"Filter"));
   setModified(CHANGE_CLASS_DATA);
}

void NetworkMap::setLinkStylingScript(const wchar_t *source)
{
   LockGuard guard(m_mutex);
   m_linkStylingScriptSource = (source != nullptr) ? source : L"";
   m_linkStylingScript.reset(compileScript(m_linkStylingScriptSource, L"LinkStylingScript"));
   setModified(CHANGE_CLASS_DATA);
}

String NetworkMap::getFilter() const
{
   LockGuard guard(m_mutex);
   return m_filterSource;
}

String NetworkMap::getLinkStylingScript() const
{
   LockGuard guard(m_mutex);
   return m_linkStylingScriptSource;
}

// Null, with the reason logged, when the program cannot be loaded.
OVSL_VM *NetworkMap::createFilterVM(const std::shared_ptr<NetObj> &object) const
{
   ScriptVMHandle handle = CreateServerScriptVM(m_filter.get(), object, nullptr);
   if (!handle.isValid())
   {
      ovlog_debug_tag(MAP_SCRIPT_TAG, 7, L"NetworkMap::isAllowedOnMap(%ls [%u]): filter script cannot be loaded (%ls)", object->getName(),
                      object->getId(), handle.failureReasonText());
      return nullptr;
   }
   if (IsServerFlagSet(AF_RESTRICT_SCRIPT_WRITES))
      handle.vm->setSecurityContext(new OVSL_ReadOnlySecurityContext());
   return handle.vm;
}

bool IsAllowedOnFilterMap(NetworkMap *map, const std::shared_ptr<NetObj> &object)
{
   return (map == nullptr) || map->isAllowedOnMap(object);
}

bool NetworkMap::isAllowedOnMap(const std::shared_ptr<NetObj> &object)
{
   OVSL_VM *vm = nullptr;
   {
      LockGuard guard(m_mutex);
      if (m_filter == nullptr)
         return true;
      vm = createFilterVM(object);
   }
   if (vm == nullptr)
      return true;

   bool allowed = true;
   vm->setGlobalVariable("$map", createOVSLObject(vm));
   if (vm->run())
   {
      OVSL_Value *result = vm->getResult();
      allowed = (result != nullptr) && result->isTrue();
   }
   else
   {
      const wchar_t *errorText = vm->getErrorText();
      ReportScriptError(MAP_SCRIPT_CONTEXT, object.get(), 0, (errorText != nullptr) ? errorText : L"", L"NetworkMap::%ls::Filter", name);
   }
   delete vm;
   ovlog_debug_tag(MAP_SCRIPT_TAG, 7, L"NetworkMap(%ls [%u]): running object filter for %ls [%u], result = %ls", name, id,
                   object->getName(), object->getId(), allowed ? L"true" : L"false");
   return allowed;
}
