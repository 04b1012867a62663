// The automatic binding methods that the script classes of the gathering
// objects share ("setAutoBindMode", "setAutoBindScript"): both need the
// modify right on the object and leave an audit record naming the method
// by its label; both work on filter 0, the one binding polls run. The three
// attributes of filter 0 that these classes read come from here too.
//
// Thread-safety: on the thread of the calling VM; the binding part takes its
// own lock.
#pragma once

#include "ovcore-classes-autobind.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-script-objects-netobj.h"

#include <ovsl-object.h>
#include <ovsl-vm.h>

#include <memory>

// Filter 0 binds with the truth of bind and unbinds with that of unbind;
// the script receives null, or false when the VM may not modify the object.
// The audit record names the method by label.
int SetAutoBindModeFromScript(NetObj &object, AutoBindTarget &binding, OVSL_Value *bind, OVSL_Value *unbind, OVSL_Value **result,
                              OVSL_VM *vm, const wchar_t *label = L"setAutoBindMode");
// The argument's text becomes filter 0's script (compiled at once, saved
// with the object's next save); error 17 when it is no text. A refusal (false) comes before the argument is
// looked at.
int SetAutoBindFilterFromScript(NetObj &object, AutoBindTarget &binding, OVSL_Value *argument, OVSL_Value **result, OVSL_VM *vm,
                                const wchar_t *label = L"setAutoBindScript");

// The two methods as method table entries of the classes of objects of
// class T, with the labels above.
template <typename T> int AutoBindModeMethod(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   T &target = static_cast<T &>(*OVSL_NetObjClass::objectOf(object));
   return SetAutoBindModeFromScript(target, target, argv[0], argv[1], result, vm);
}

template <typename T> int AutoBindScriptMethod(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   T &target = static_cast<T &>(*OVSL_NetObjClass::objectOf(object));
   return SetAutoBindFilterFromScript(target, target, argv[0], result, vm);
}

// "autoBindScript" (filter 0's source, the empty string for none, copied
// under the target's lock), "isAutoBindEnabled" (its bind flag) and
// "isAutoUnbindEnabled" (its bind and unbind flags both); null for any other
// name.
OVSL_Value *GetAutoBindAttributeFromScript(OVSL_VM *vm, const AutoBindTarget &binding, const OVSL_Identifier &name);

// The three names, for the attribute probes.
extern const char *const AUTO_BIND_ATTRIBUTE_NAMES[3];

// A script class of auto-bind targets over its parent class: getAttr's last
// step answers the three attributes from the object's own auto-bind target,
// or, on a probe, lists their names.
template <typename Parent> class OVSL_AutoBindTargetClass : public Parent
{
 protected:
   // Enters "setAutoBindMode" and "setAutoBindScript" for objects of class T.
   template <typename T> void addAutoBindMethods()
   {
      this->m_methods.emplace(OVSL_Identifier("setAutoBindMode"), OVSL_ExtMethod{AutoBindModeMethod<T>, 2});
      this->m_methods.emplace(OVSL_Identifier("setAutoBindScript"), OVSL_ExtMethod{AutoBindScriptMethod<T>, 1});
   }

   // getAttr of a class with a table of its own: the parent class first,
   // then the table, then the three attributes.
   template <size_t N>
   OVSL_Value *getAttrThroughTable(OVSL_Object *object, const OVSL_Identifier &name,
                                   const OVSL_AttributeReader<std::shared_ptr<NetObj>> (&table)[N])
   {
      OVSL_Value *value = Parent::getAttr(object, name);
      if (value == nullptr)
         value = this->getTableAttribute(object, name, table);
      return (value != nullptr) ? value : getAutoBindAttr(object, name);
   }

   OVSL_Value *getAutoBindAttr(OVSL_Object *object, const OVSL_Identifier &name)
   {
      if (name.value[0] == '?')
      {
         for (const char *attribute : AUTO_BIND_ATTRIBUTE_NAMES)
            this->registerAttribute(attribute);
         return nullptr;
      }
      auto data = static_cast<const std::shared_ptr<NetObj> *>(object->getData());
      if ((data == nullptr) || (object->vm() == nullptr))
         return nullptr;
      auto binding = dynamic_cast<const AutoBindTarget *>(data->get());
      return (binding != nullptr) ? GetAutoBindAttributeFromScript(object->vm(), *binding, name) : nullptr;
   }
};
