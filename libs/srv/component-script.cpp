// The script class "Component": a hardware component's attributes and its children as script
// objects, each holding the whole tree so that it outlives the server's copy.
#include "ovsrv-component-script.h"

#include <ovsl-array.h>
#include <ovsl-vm.h>

OVSL_ComponentClass g_ovslComponentClass;

static const wchar_t *ClassName(uint32_t componentClass)
{
   static const wchar_t *const names[] = {L"",       L"other", L"unknown", L"chassis", L"backplane", L"container", L"power supply",
                                          L"fan",    L"sensor", L"module", L"port",    L"stack",     L"cpu"};
   return componentClass < sizeof(names) / sizeof(names[0]) ? names[componentClass] : L"unknown";
}

static const OVSL_AttributeReader<OVSL_ComponentHandle> s_attributes[] = {
   {"children",
    [](const OVSL_ComponentHandle &h, OVSL_VM *vm) { return vm->createValue(h.component->getChildrenForOVSL(vm, &h)); }},
   {"class", [](const OVSL_ComponentHandle &h, OVSL_VM *vm) { return vm->createValue(ClassName(h.component->componentClass)); }},
   {"description", [](const OVSL_ComponentHandle &h, OVSL_VM *vm) { return vm->createValue(h.component->description); }},
   {"firmware", [](const OVSL_ComponentHandle &h, OVSL_VM *vm) { return vm->createValue(h.component->firmware); }},
   {"ifIndex", [](const OVSL_ComponentHandle &h, OVSL_VM *vm) { return vm->createValue(h.component->ifIndex); }},
   {"model", [](const OVSL_ComponentHandle &h, OVSL_VM *vm) { return vm->createValue(h.component->model); }},
   {"name", [](const OVSL_ComponentHandle &h, OVSL_VM *vm) { return vm->createValue(h.component->name); }},
   {"serial", [](const OVSL_ComponentHandle &h, OVSL_VM *vm) { return vm->createValue(h.component->serial); }},
   {"vendor", [](const OVSL_ComponentHandle &h, OVSL_VM *vm) { return vm->createValue(h.component->vendor); }},
};

OVSL_ComponentClass::OVSL_ComponentClass()
{
   setName(L"Component");
}

OVSL_Value *OVSL_ComponentClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   return getTableAttribute(object, name, s_attributes);
}

void OVSL_ComponentClass::onObjectDelete(OVSL_Object *object)
{
   delete static_cast<const OVSL_ComponentHandle *>(object->getData());
}

static OVSL_Value *CreateComponentObject(OVSL_VM *vm, const std::shared_ptr<ComponentTree> &tree, const Component *component)
{
   return vm->createObjectValue(&g_ovslComponentClass, new OVSL_ComponentHandle{tree, component});
}

OVSL_Array *Component::getChildrenForOVSL(OVSL_VM *vm, const OVSL_ComponentHandle *handle) const
{
   auto array = new OVSL_Array(vm);
   for (int i = 0; i < children.size(); i++)
      array->append(CreateComponentObject(vm, handle->tree, children.get(i)));
   return array;
}

OVSL_Value *ComponentTree::getRootForOVSL(OVSL_VM *vm, const std::shared_ptr<ComponentTree> &tree)
{
   return CreateComponentObject(vm, tree, tree->root);
}
