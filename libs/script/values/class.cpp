// The base script class "Object": names, method dispatch with the built-in
// methods "__get" and "__invoke", and the default object hooks.
#include "ovsl-object.h"
#include "class-list.h"
#include "ovsl-errors.h"
#include "ovsl-vm.h"
#include <ovstring.h>
#include <ovtext.h>

// Dispatches script method calls through a table of names that each class object owns, and
// supplies the hooks a class falls back on. The constructor enters "__get" and "__invoke", whose
// handlers go back through the receiver's getClass(), so a derived class's own getAttr and
// callMethod are used. Failures travel up as error codes, and a null from getAttr means there is
// no such attribute.
OVSL_Class g_ovslBaseClass;

size_t OVSL_IdentifierHash::operator()(const OVSL_Identifier &name) const
{
   uint32_t hash = 2166136261u; // FNV-1a
   // The cast stops a byte above 127 from being sign-extended into the upper bits of the hash.
   for (int i = 0; i < name.length; i++)
      hash = (hash ^ static_cast<uint8_t>(name.value[i])) * 16777619u;
   return hash;
}

// The attribute through the receiver's class; null when it has none.
static int GetAttributeMethod(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   // argv[0] is read without a count check because the table entry demands exactly one argument
   // and callMethod enforces that.
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   OVSL_Value *value = object->getClass()->getAttr(object, OVSL_Identifier(argv[0]->getValueAsMBString()));
   *result = (value != nullptr) ? value : vm->createValue();
   return OVSL_ERR_SUCCESS;
}

// A method named at run time, with the remaining arguments.
static int InvokeMethod(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   // The table entry has -1, so the count has to be checked here before argv[0] is touched.
   if (argc < 1)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   // The name is dropped from the arguments: "__invoke" with "add", 1, 2 calls "add" with two, and
   // that count is checked against the entry of "add".
   return object->getClass()->callMethod(OVSL_Identifier(argv[0]->getValueAsMBString()), object, argc - 1, argv + 1, result, vm);
}

OVSL_Class::OVSL_Class() : m_attributes(new StringSet()), m_iterable(false)
{
   wcscpy(m_name, L"Object");
   m_classNames.add(L"Object");
   m_methods.emplace(OVSL_Identifier("__get"), OVSL_ExtMethod{GetAttributeMethod, 1});
   m_methods.emplace(OVSL_Identifier("__invoke"), OVSL_ExtMethod{InvokeMethod, -1});
   OVSLRegisterClass(this);
}

OVSL_Class::~OVSL_Class()
{
   delete m_attributes;
}

void OVSL_Class::setName(const wchar_t *name)
{
   // A longer name is cut to fit the buffer, and the cut form is what gets added. Earlier names
   // stay in the list, so isInstanceOf still accepts "Object" after a rename.
   wcslcpy(m_name, name, OVSL_MAX_CLASS_NAME);
   m_classNames.add(m_name);
}

bool OVSL_Class::isInstanceOf(const wchar_t *name) const
{
   return !wcscmp(m_name, name) || m_classNames.contains(name);
}

OVSL_Value *OVSL_Class::getAttr(OVSL_Object *object, const OVSL_Identifier &name)
{
   // A name starting with "?" is the probe from scanAttributes: it lists names and yields no
   // value.
   if (name.value[0] == '?')
   {
      registerAttribute("__class");
      return nullptr;
   }
   // Every attribute of every class asks here first: most names are not it
   // from the first letter on.
   if (name.value[0] == '_' && !strcmp(name.value, "__class") && object->vm() != nullptr)
      return object->vm()->createObjectValue(&g_ovslMetaClass, object->getClass());
   return nullptr;
}

bool OVSL_Class::setAttr(OVSL_Object *object, const OVSL_Identifier &name, OVSL_Value *value)
{
   return false;
}

int OVSL_Class::callMethod(const OVSL_Identifier &name, OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   auto method = m_methods.find(name);
   if (method == m_methods.end())
      return OVSL_ERR_NO_SUCH_METHOD;
   if (method->second.argc != -1 && method->second.argc != argc)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   return method->second.handler(object, argc, argv, result, vm);
}

void OVSL_Class::onObjectCreate(OVSL_Object *object) {}

void OVSL_Class::onObjectDelete(OVSL_Object *object) {}

void OVSL_Class::toString(StringBuffer *buffer, OVSL_Object *object)
{
   buffer->appendFormattedString(L"%ls@%p", m_name, static_cast<void *>(object));
}

OVSL_Value *OVSL_Class::getNext(OVSL_Object *object, OVSL_Value *current)
{
   return nullptr;
}
