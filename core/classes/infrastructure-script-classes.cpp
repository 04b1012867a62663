// The script classes "ServiceRoot", "Container" and "Collector", and the
// script objects the three kinds of object hand out.
#include "ovcore-classes-infrastructure-script.h"

#include "ovcore-classes-collector.h"
#include "ovcore-classes-container.h"
#include "ovcore-classes-roots.h"
#include "ovcore-script-objects-create.h"

// Defines the script side of service roots, containers and collectors. An object's
// createOVSLObject pairs a shared pointer to itself with the matching global class below, and that
// class then supplies the methods and attributes scripts see. The globals are passed by address,
// so they must outlive the script objects made with them.
OVSL_ServiceRootClass g_ovslServiceRootClass;
OVSL_ContainerClass g_ovslContainerClass;
OVSL_CollectorClass g_ovslCollectorClass;

namespace
{
// The downcast is unchecked. It holds because the methods that use it are registered in
// OVSL_ContainerClass alone, whose objects are made here from a Container.
Container &ContainerOf(OVSL_Object *object)
{
   return static_cast<Container &>(*OVSL_NetObjClass::objectOf(object));
}

// Reads argv[0] and argv[1] without looking at the argument count, so it depends on the 2 given at
// its registration.
int ContainerSetAutoBindMode(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   Container &container = ContainerOf(object);
   return SetAutoBindModeFromScript(container, container, argv[0], argv[1], result, vm, L"Container::setAutoBindMode");
}

int ContainerSetAutoBindScript(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   Container &container = ContainerOf(object);
   return SetAutoBindFilterFromScript(container, container, argv[0], result, vm, L"Container::setAutoBindScript");
}

} // namespace

OVSL_ServiceRootClass::OVSL_ServiceRootClass()
{
   setName(L"ServiceRoot");
   AddCreateMethods(m_methods, CreatingClass::INFRASTRUCTURE);
}

OVSL_ContainerClass::OVSL_ContainerClass()
{
   setName(L"Container");
   AddCreateMethods(m_methods, CreatingClass::INFRASTRUCTURE);
   m_methods.emplace(OVSL_Identifier("setAutoBindMode"), OVSL_ExtMethod{ContainerSetAutoBindMode, 2});
   m_methods.emplace(OVSL_Identifier("setAutoBindScript"), OVSL_ExtMethod{ContainerSetAutoBindScript, 1});
}

OVSL_Value *OVSL_ContainerClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   // The general object attributes come first; the auto-bind ones are tried only when that lookup
   // gives null.
   OVSL_Value *value = OVSL_NetObjClass::getAttr(object, name);
   return (value != nullptr) ? value : getAutoBindAttr(object, name);
}

OVSL_CollectorClass::OVSL_CollectorClass()
{
   setName(L"Collector");
   AddCreateMethods(m_methods, CreatingClass::INFRASTRUCTURE);
   addAutoBindMethods<Collector>();
}

OVSL_Value *OVSL_CollectorClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   // Starts from the data collection target's attributes, so these win over an auto-bind attribute
   // of the same name.
   OVSL_Value *value = OVSL_DCTargetClass::getAttr(object, name);
   return (value != nullptr) ? value : getAutoBindAttr(object, name);
}

OVSL_Value *ServiceRoot::createOVSLObject(OVSL_VM *vm)
{
   // The heap-allocated shared pointer is a strong reference, which keeps the object alive while
   // the script value holds it. It is typed NetObj for all three classes.
   return vm->createObjectValue(&g_ovslServiceRootClass, new std::shared_ptr<NetObj>(self()));
}

OVSL_Value *Container::createOVSLObject(OVSL_VM *vm)
{
   return vm->createObjectValue(&g_ovslContainerClass, new std::shared_ptr<NetObj>(self()));
}

OVSL_Value *Collector::createOVSLObject(OVSL_VM *vm)
{
   return vm->createObjectValue(&g_ovslCollectorClass, new std::shared_ptr<NetObj>(self()));
}
