// Filters of automatic binding. A filter is compiled once when it is set;
// each decision runs it in a VM the caller keeps for the candidates of one
// pass, so one object's filters do not compile or load again per call.
#include "ovcore-classes-autobind.h"

#include "ovcore-datacoll-item.h"
#include "ovcore-netobj.h"
#include "ovcore-script-vm.h"

#include <ovsl-compiler.h>
#include <ovsl-vm.h>

static const wchar_t AUTOBIND_SCRIPT_CONTEXT[] = L"Autobind";
static const wchar_t AUTOBIND_SCRIPT_NAME[] = L"AutoBind::%ls::%ls::%d";

static const OVSL_Identifier s_filterContainerName("$container");
static const OVSL_Identifier s_filterTemplateName("$template");
static const OVSL_Identifier s_filterDciName("$dci");

AutoBindTarget::AutoBindTarget(NetObj *owner) : m_owner(owner) {}

AutoBindTarget::~AutoBindTarget() = default;

uint32_t AutoBindTarget::getAutoBindFlags() const
{
   LockGuard guard(m_lock);
   return m_flags;
}

void AutoBindTarget::setAutoBindFlags(uint32_t flags)
{
   LockGuard guard(m_lock);
   m_flags = flags;
}

void AutoBindTarget::setAutoBindFilter(int filterIndex, const wchar_t *source)
{
   std::shared_ptr<OVSL_Program> program;
   if ((source != nullptr) && (*source != 0))
      program.reset(CompileServerScript(source, AUTOBIND_SCRIPT_CONTEXT, m_owner, 0, AUTOBIND_SCRIPT_NAME, m_owner->getObjectClassNameW(),
                                        m_owner->getName(), filterIndex));
   LockGuard guard(m_lock);
   m_filters[filterIndex] = program;
}

std::shared_ptr<OVSL_Program> AutoBindTarget::getFilter(int filterIndex) const
{
   LockGuard guard(m_lock);
   return m_filters[filterIndex];
}

bool AutoBindTarget::prepareVM(OVSL_VM **vm, const std::shared_ptr<OVSL_Program> &filter, const std::shared_ptr<NetObj> &object,
                               const std::shared_ptr<DCObject> &item, int filterIndex)
{
   std::shared_ptr<DCObjectInfo> descriptor = (item != nullptr) ? item->createDescriptor() : nullptr;
   if (*vm == nullptr)
   {
      ScriptVMHandle handle = CreateServerScriptVM(filter.get(), object, descriptor);
      if (!handle.isValid())
      {
         ReportScriptError(AUTOBIND_SCRIPT_CONTEXT, m_owner, 0, L"Script load error", AUTOBIND_SCRIPT_NAME, m_owner->getObjectClassNameW(),
                           m_owner->getName(), filterIndex);
         return false;
      }
      *vm = handle.vm;
   }
   else
   {
      (*vm)->removeGlobalVariable(s_filterDciName);
      SetupServerScriptVM(*vm, object, descriptor);
   }
   (*vm)->setGlobalVariable(s_filterContainerName, m_owner->createOVSLObject(*vm));
   if (m_owner->getObjectClass() == OBJECT_TEMPLATE)
      (*vm)->setGlobalVariable(s_filterTemplateName, m_owner->createOVSLObject(*vm));
   return true;
}

int AutoBindTarget::isApplicable(OVSL_VM **vm, const std::shared_ptr<NetObj> &object, const std::shared_ptr<DCObject> &item,
                                 int filterIndex, NetObj *)
{
   std::shared_ptr<OVSL_Program> filter = getFilter(filterIndex);
   if (!isAutoBindEnabled(filterIndex) || (filter == nullptr) || !prepareVM(vm, filter, object, item, filterIndex))
      return AUTOBIND_NO_DECISION;
   if (!(*vm)->run())
   {
      ReportScriptError(AUTOBIND_SCRIPT_CONTEXT, m_owner, 0, (*vm)->getErrorText(), AUTOBIND_SCRIPT_NAME, m_owner->getObjectClassNameW(),
                        m_owner->getName(), filterIndex);
      return AUTOBIND_NO_DECISION;
   }
   OVSL_Value *result = (*vm)->getResult();
   if (result->isNull())
      return AUTOBIND_NO_DECISION;
   return result->isTrue() ? AUTOBIND_BIND : AUTOBIND_UNBIND;
}

AutoBindTarget *GetObjectAsAutoBindTarget(NetObj *object)
{
   return dynamic_cast<AutoBindTarget *>(object);
}
