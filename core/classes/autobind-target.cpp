// Filters of automatic binding. A filter is compiled once when it is set;
// each decision runs it in a VM the caller keeps for the candidates of one
// pass, so one owner's filters do not compile or load again per candidate.
#include "ovcore-classes-autobind.h"

#include "ovcore-datacoll-item.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-script-env-dci.h"
#include "ovcore-script-objects-netobj.h"
#include "ovcore-script-objects-security.h"
#include "ovcore-script-objects-vm.h"

#include <ovsl-program.h>
#include <ovsl-variable.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>

static const wchar_t AUTOBIND_SCRIPT_CONTEXT[] = L"Autobind";
static const wchar_t AUTOBIND_SCRIPT_NAME[] = L"AutoBind::%ls::%ls::%d";

static const OVSL_Identifier s_containerName("$container");
static const OVSL_Identifier s_dashboardName("$dashboard");
static const OVSL_Identifier s_mapName("$map");
static const OVSL_Identifier s_serviceName("$service");
static const OVSL_Identifier s_templateName("$template");
static const OVSL_Identifier s_dciName("$dci");

static bool IsValidFilterIndex(int filterIndex)
{
   return (filterIndex >= 0) && (filterIndex < AUTOBIND_FILTER_COUNT);
}

static uint32_t BindBit(int filterIndex)
{
   return 1u << (filterIndex * 2);
}

static uint32_t UnbindBit(int filterIndex)
{
   return 2u << (filterIndex * 2);
}

AutoBindTarget::AutoBindTarget(NetObj *owner) : m_owner(owner) {}

AutoBindTarget::~AutoBindTarget() = default;

uint32_t AutoBindTarget::getAutoBindFlags() const
{
   return m_flags.load();
}

void AutoBindTarget::setAutoBindFlags(uint32_t flags)
{
   LockGuard guard(m_lock);
   m_flags = flags;
}

bool AutoBindTarget::isAutoBindEnabled(int filterIndex) const
{
   return IsValidFilterIndex(filterIndex) && ((getAutoBindFlags() & BindBit(filterIndex)) != 0);
}

bool AutoBindTarget::isAutoUnbindEnabled(int filterIndex) const
{
   uint32_t bothBits = BindBit(filterIndex) | UnbindBit(filterIndex);
   return IsValidFilterIndex(filterIndex) && ((getAutoBindFlags() & bothBits) == bothBits);
}

void AutoBindTarget::setAutoBindFilter(int filterIndex, const wchar_t *source)
{
   if (!IsValidFilterIndex(filterIndex))
      return;
   Filter filter;
   if (source != nullptr)
   {
      filter.source = std::make_unique<String>(source);
      filter.program.reset(CompileServerScript(source, AUTOBIND_SCRIPT_CONTEXT, m_owner, 0, AUTOBIND_SCRIPT_NAME,
                                               m_owner->getObjectClassNameW(), m_owner->getName(), filterIndex));
   }
   LockGuard guard(m_lock);
   m_filters[filterIndex] = std::move(filter);
}

std::unique_ptr<String> AutoBindTarget::getAutoBindFilterSource(int filterIndex) const
{
   if (!IsValidFilterIndex(filterIndex))
      return nullptr;
   LockGuard guard(m_lock);
   const std::unique_ptr<String> &source = m_filters[filterIndex].source;
   return (source != nullptr) ? std::make_unique<String>(*source) : nullptr;
}

void AutoBindTarget::setAutoBindMode(int filterIndex, bool bind, bool unbind)
{
   if (!IsValidFilterIndex(filterIndex))
      return;
   {
      LockGuard guard(m_lock);
      uint32_t flags = m_flags.load() & ~(BindBit(filterIndex) | UnbindBit(filterIndex));
      if (bind)
         flags |= BindBit(filterIndex);
      if (unbind)
         flags |= UnbindBit(filterIndex);
      m_flags = flags;
   }
   m_owner->setModified(CHANGE_CLASS_DATA);
}

// Null, with nothing reported, for a slot without a program or with an
// empty one.
OVSL_VM *AutoBindTarget::createVM(const std::shared_ptr<NetObj> &object, int filterIndex) const
{
   LockGuard guard(m_lock);
   const OVSL_Program *program = m_filters[filterIndex].program.get();
   if ((program == nullptr) || program->isEmpty())
      return nullptr;
   ScriptVMHandle handle = CreateServerScriptVM(program, object, nullptr);
   if (!handle.isValid())
   {
      ReportScriptError(AUTOBIND_SCRIPT_CONTEXT, m_owner, 0, L"Script load error", AUTOBIND_SCRIPT_NAME, m_owner->getObjectClassNameW(),
                        m_owner->getName(), filterIndex);
      return nullptr;
   }
   if (IsServerFlagSet(AF_RESTRICT_SCRIPT_WRITES))
      handle.vm->setSecurityContext(new OVSL_ReadOnlySecurityContext());
   return handle.vm;
}

// The owner's own alias by its class, beside "$container".
static const OVSL_Identifier *OwnerAlias(int ownerClass)
{
   switch (ownerClass)
   {
   case OBJECT_DASHBOARD:
      return &s_dashboardName;
   case OBJECT_NETWORKMAP:
      return &s_mapName;
   case OBJECT_BUSINESSSERVICE:
      return &s_serviceName;
   case OBJECT_TEMPLATE:
   case OBJECT_DASHBOARDTEMPLATE:
      return &s_templateName;
   default:
      return nullptr;
   }
}

// Whether "$container" still holds the owner's script object from the run
// before, which then serves the next candidate's run as it is.
bool AutoBindTarget::holdsOwner(OVSL_VM *vm) const
{
   OVSL_Variable *container = vm->findVariable(s_containerName);
   if (container == nullptr)
      return false;
   OVSL_Object *object = container->getValue()->getValueAsObject();
   return (object != nullptr) && (dynamic_cast<OVSL_NetObjClass *>(object->getClass()) != nullptr) &&
          (OVSL_NetObjClass::objectOf(object).get() == m_owner);
}

void AutoBindTarget::setOwnerGlobals(OVSL_VM *vm, const std::shared_ptr<NetObj> &object, const std::shared_ptr<DCObject> &item,
                                     NetObj *context) const
{
   const OVSL_Identifier *alias = OwnerAlias(m_owner->getObjectClass());
   if ((alias != nullptr) || !holdsOwner(vm))
   {
      OVSL_Value *owner = m_owner->createOVSLObject(vm);
      if (alias != nullptr)
      {
         owner->incRefCount();
         vm->setGlobalVariable(*alias, owner);
      }
      vm->setGlobalVariable(s_containerName, owner);
   }
   if (item != nullptr)
      vm->setGlobalVariable(s_dciName, CreateDCIScriptObject(vm, item->createDescriptor()));
   else
      vm->removeGlobalVariable(s_dciName);
   vm->setUserData((context != nullptr) ? context : object.get());
}

int AutoBindTarget::isApplicable(OVSL_VM **vm, const std::shared_ptr<NetObj> &object, const std::shared_ptr<DCObject> &item,
                                 int filterIndex, NetObj *context) const
{
   if (!isAutoBindEnabled(filterIndex))
      return AUTOBIND_NO_DECISION;
   if (*vm == nullptr)
   {
      *vm = createVM(object, filterIndex);
      if (*vm == nullptr)
         return AUTOBIND_NO_DECISION;
   }
   else
   {
      SetObjectGlobals(*vm, *object, object->createOVSLObject(*vm));
   }
   setOwnerGlobals(*vm, object, item, context);

   if (!(*vm)->run())
   {
      const wchar_t *errorText = (*vm)->getErrorText();
      ReportScriptError(AUTOBIND_SCRIPT_CONTEXT, m_owner, (item != nullptr) ? item->getId() : 0, (errorText != nullptr) ? errorText : L"",
                        AUTOBIND_SCRIPT_NAME, m_owner->getObjectClassNameW(), m_owner->getName(), filterIndex);
      return AUTOBIND_NO_DECISION;
   }
   OVSL_Value *result = (*vm)->getResult();
   if ((result == nullptr) || result->isNull())
      return AUTOBIND_NO_DECISION;
   return result->isTrue() ? AUTOBIND_BIND : AUTOBIND_UNBIND;
}

AutoBindTarget *GetObjectAsAutoBindTarget(NetObj *object)
{
   if (object == nullptr)
      return nullptr;
   switch (object->getObjectClass())
   {
   case OBJECT_CONTAINER:
   case OBJECT_BUSINESSSERVICEPROTOTYPE:
   case OBJECT_BUSINESSSERVICE:
   case OBJECT_TEMPLATE:
   case OBJECT_CLUSTER:
   case OBJECT_NETWORKMAP:
   case OBJECT_DASHBOARD:
   case OBJECT_COLLECTOR:
   case OBJECT_CIRCUIT:
   case OBJECT_FACILITY:
   case OBJECT_POWERDOMAIN:
   case OBJECT_COOLINGZONE:
   case OBJECT_ROOM:
      return dynamic_cast<AutoBindTarget *>(object);
   default:
      return nullptr;
   }
}
