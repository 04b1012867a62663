// The class "Class": its objects describe a script class.
#include "ovsl-array.h"
#include "ovsl-object.h"
#include "ovsl-vm.h"

// Answers attribute reads on objects whose native data is a script class. The base class is asked
// first; a name starting with a question mark then registers the four attribute names and yields
// no value, and other names are matched one by one against the described class. Lists come back as
// new arrays.
OVSL_MetaClass g_ovslMetaClass;

OVSL_MetaClass::OVSL_MetaClass()
{
   setName(L"Class");
}

static OVSL_Value *MethodNames(const OVSL_Class *described, OVSL_VM *vm)
{
   auto names = new OVSL_Array(vm);
   int index = 0;
   for (const auto &method : described->getMethods())
      names->set(index++, vm->createValue(method.first.value));
   return vm->createValue(names);
}

OVSL_Value *OVSL_MetaClass::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   OVSL_Value *value = OVSL_Class::getAttr(object, name);
   if (value != nullptr)
      return value;
   if (name.value[0] == '?')
   {
      for (const char *attribute : {"attributes", "hierarchy", "methods", "name"})
         registerAttribute(attribute);
      return nullptr;
   }
   auto described = static_cast<OVSL_Class *>(object->getData());
   OVSL_VM *vm = object->vm();
   // Without data there is no class to describe, and without a VM nothing can create the value.
   if (described == nullptr || vm == nullptr)
      return nullptr;
   if (!strcmp(name.value, "name"))
      return vm->createValue(described->getName());
   if (!strcmp(name.value, "hierarchy"))
      return vm->createValue(new OVSL_Array(vm, described->getClassNames()));
   if (!strcmp(name.value, "attributes"))
      return vm->createValue(new OVSL_Array(vm, described->scanAttributes()));
   if (!strcmp(name.value, "methods"))
      return MethodNames(described, vm);
   return nullptr;
}
