// The library hook script of a directory synchronisation and the script class "LDAPObject" it
// sees as "$ldapObject": the entry's type and unique id to read, its texts to read and change.
#include "ldap-hook-script.h"

#include <ovlog.h>
#include <ovmutex.h>
#include <ovsl-vm.h>

#include <cstring>

// SetLDAPHookScripting installs the callbacks that create the script's VM and report its errors.
// An LDAPHookScript copies them when it is constructed and makes one VM, which accepts() then runs
// for the entry it is given. The script reads and changes that entry in place through
// "$ldapObject", and its result decides whether the entry is kept. Callbacks installed later do
// not reach a hook that already exists.
#define DEBUG_TAG L"ldap"

namespace
{
const wchar_t HOOK_SCRIPT_NAME[] = L"Hook::LDAPSynchronization";

LDAPHookScripting s_scripting = {nullptr, nullptr};
Mutex s_scriptingLock;

// Returns a copy, so that both callbacks stem from one SetLDAPHookScripting call and run after the
// lock has been released.
LDAPHookScripting CurrentScripting()
{
   s_scriptingLock.lock();
   LDAPHookScripting scripting = s_scripting;
   s_scriptingLock.unlock();
   return scripting;
}

const wchar_t *TypeName(LDAPObjectType type)
{
   return (type == LDAPObjectType::USER) ? L"user" : (type == LDAPObjectType::GROUP) ? L"group" : L"other";
}

// An unset text goes to the script as the value made by createValue() without an argument, not as
// an empty string.
OVSL_Value *TextValue(OVSL_VM *vm, const std::optional<std::wstring> &text)
{
   return text.has_value() ? vm->createValue(text->c_str()) : vm->createValue();
}

const OVSL_AttributeReader<LDAP_Object> s_attributes[] = {
    {"description", [](const LDAP_Object &o, OVSL_VM *vm) { return TextValue(vm, o.description); }},
    {"email", [](const LDAP_Object &o, OVSL_VM *vm) { return TextValue(vm, o.email); }},
    {"fullName", [](const LDAP_Object &o, OVSL_VM *vm) { return TextValue(vm, o.fullName); }},
    {"id", [](const LDAP_Object &o, OVSL_VM *vm) { return TextValue(vm, o.id); }},
    {"isGroup", [](const LDAP_Object &o, OVSL_VM *vm) { return vm->createValue(o.type == LDAPObjectType::GROUP); }},
    {"isUser", [](const LDAP_Object &o, OVSL_VM *vm) { return vm->createValue(o.type == LDAPObjectType::USER); }},
    {"loginName", [](const LDAP_Object &o, OVSL_VM *vm) { return TextValue(vm, o.loginName); }},
    {"phoneNumber", [](const LDAP_Object &o, OVSL_VM *vm) { return TextValue(vm, o.phoneNumber); }},
    {"type", [](const LDAP_Object &o, OVSL_VM *vm) { return vm->createValue(TypeName(o.type)); }},
};

// Lists the fields a script may change. For other names, such as "id" or "type", it returns null
// and setAttr reports failure, so a script cannot alter what identifies the entry.
std::optional<std::wstring> *WritableField(LDAP_Object *object, const char *name)
{
   if (!strcmp(name, "description"))
      return &object->description;
   if (!strcmp(name, "email"))
      return &object->email;
   if (!strcmp(name, "fullName"))
      return &object->fullName;
   if (!strcmp(name, "loginName"))
      return &object->loginName;
   if (!strcmp(name, "phoneNumber"))
      return &object->phoneNumber;
   return nullptr;
}

// The entry belongs to the run: the script object only points at it.
class OVSL_LDAPObjectClass : public OVSL_Class
{
 public:
   OVSL_LDAPObjectClass() { setName(L"LDAPObject"); }

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override { return getTableAttribute(object, name, s_attributes); }

   // A scalar is stored as its string form; anything else clears the field.
   bool setAttr(OVSL_Object *object, const OVSL_Identifier &name, OVSL_Value *value) override
   {
      auto entry = static_cast<LDAP_Object *>(object->getData());
      std::optional<std::wstring> *field = (entry != nullptr) ? WritableField(entry, name.value) : nullptr;
      if (field == nullptr)
         return false;
      // Null is tested separately so that assigning it clears the field instead of storing a text.
      if (value->isString() && !value->isNull())
         *field = value->getValueAsCString();
      else
         field->reset();
      return true;
   }
};

OVSL_LDAPObjectClass s_ldapObjectClass;
const OVSL_Identifier s_ldapObjectVariable("$ldapObject");
} // namespace

void SetLDAPHookScripting(const LDAPHookScripting &scripting)
{
   s_scriptingLock.lock();
   s_scripting = scripting;
   s_scriptingLock.unlock();
}

// The object must outlive the script's use of the value, which holds the bare pointer.
OVSL_Value *CreateLDAPScriptObject(OVSL_VM *vm, LDAP_Object *object)
{
   return vm->createObjectValue(&s_ldapObjectClass, object, true);
}

LDAPHookScript::LDAPHookScript()
{
   LDAPHookScripting scripting = CurrentScripting();
   m_reportError = scripting.reportError;
   // Affects nothing but the log text, telling an empty script from one that was not found.
   bool empty = false;
   if (scripting.createVM != nullptr)
      m_vm = scripting.createVM(HOOK_SCRIPT_NAME, &empty);
   if (m_vm == nullptr)
      ovlog_debug_tag(DEBUG_TAG, 7, L"LDAPConnection::fillLists(): hook script %ls", empty ? L"is empty" : L"not found");
}

LDAPHookScript::~LDAPHookScript()
{
   delete m_vm;
}

// The entry is refused in one case: the script ran and returned a non-null false value. No hook, a
// failed run, or a missing or null result lets it through. Changes the script made to the entry
// stay in either case, even those made before an error.
bool LDAPHookScript::accepts(LDAP_Object *object, const std::wstring &dn)
{
   if (m_vm == nullptr)
      return true;
   // The VM is reused, so the variable has to be bound to the current entry before the run;
   // otherwise the script would work on the previous one.
   m_vm->setGlobalVariable(s_ldapObjectVariable, CreateLDAPScriptObject(m_vm, object));
   if (!m_vm->run())
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"LDAPConnection::fillLists(): hook script execution error (%ls)", m_vm->getErrorText());
      if (m_reportError != nullptr)
         m_reportError(m_vm->getErrorText());
      return true;
   }
   OVSL_Value *result = m_vm->getResult();
   // The null test comes before isFalse() so that a script ending without a verdict does not block
   // the entry.
   if (result != nullptr && !result->isNull() && result->isFalse())
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"LDAPConnection::fillLists(): LDAP object %ls blocked by hook script", dn.c_str());
      return false;
   }
   return true;
}
