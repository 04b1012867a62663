// The attribute-name set of a class, filled once by probing getAttr.
#include "ovsl-object.h"
#include "ovsl-vm.h"
#include <ovunicode.h>

// The class whose attributes this thread is scanning. A probe that a script
// starts through "__get" must not write to a set that other threads read.
static thread_local const OVSL_Class *s_scannedClass = nullptr;

void OVSL_Class::registerAttribute(const char *name)
{
   if (s_scannedClass == this)
   {
      wchar_t *text = WideStringFromUTF8String(name);
      m_attributes->addPreallocated(text);
   }
}

const StringSet &OVSL_Class::scanAttributes()
{
   m_attributeScanLock.lock();
   if (m_attributes->isEmpty())
   {
      // getAttr wants an object of a VM; the probe touches no native data.
      OVSL_VM vm(new OVSL_Environment());
      OVSL_Object *object = vm.createObject(&g_ovslBaseClass, nullptr);
      s_scannedClass = this;
      vm.releaseValue(getAttr(object, OVSL_Identifier("?")));
      s_scannedClass = nullptr;
      OVSL_Object::destroy(object);
   }
   m_attributeScanLock.unlock();
   return *m_attributes;
}
