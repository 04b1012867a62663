// Name lookup across a VM's scopes, constants, the context object, and
// the recycled local scopes of calls.
#include <ovsl-vm.h>

// Native code may create variables outside a run, when there are no locals
// yet: they become globals then.
static OVSL_VariableSystem *LocalsOrGlobals(OVSL_VariableSystem *locals, OVSL_VariableSystem *globals)
{
   return (locals != nullptr) ? locals : globals;
}

OVSL_Variable *OVSL_VM::findOuterVariable(const OVSL_Identifier &name, uint32_t hash, OVSL_VariableSystem **scope)
{
   OVSL_Variable *variable;
   if (m_contextObject != nullptr)
   {
      OVSL_Object *object = m_contextObject->getValueAsObject();
      // A class may ask the VM again in between.
      const OVSL_Identifier *outerName = m_askedAttributeName;
      uint32_t outerHash = m_askedAttributeHash;
      m_askedAttributeName = &name;
      m_askedAttributeHash = hash;
      OVSL_Value *attribute = object->getClass()->getAttr(object, name);
      m_askedAttributeName = outerName;
      m_askedAttributeHash = outerHash;
      if (attribute != nullptr)
      {
         variable = m_contextVariables->find(name, hash);
         if (variable != nullptr)
         {
            variable->setValue(attribute);
         }
         else
         {
            // Most often the record the name had for the last object.
            variable = m_contextVariables->createParked(name, attribute);
            if (variable == nullptr)
               variable = m_contextVariables->create(name, hash, attribute);
         }
         if (scope != nullptr)
            *scope = m_contextVariables;
         return variable;
      }
   }

   variable = m_globals->find(name, hash);
   if (variable != nullptr && scope != nullptr)
      *scope = m_globals;
   return variable;
}

// Without a context object or expression variables, a name that no other
// scope gained since it was last found in none of them finds nothing before
// the locals: the local it creates is the record its last activation left.
OVSL_Variable *OVSL_VM::findOrCreateVariable(const OVSL_Identifier &name, OVSL_VariableSystem **scope)
{
   bool localsAlone = (m_locals != nullptr && m_contextObject == nullptr && m_expressionVariables == nullptr);
   OVSL_Variable *variable = localsAlone ? m_locals->createAloneLocal(name, m_outerNames) : nullptr;
   if (variable != nullptr)
   {
      if (scope != nullptr)
         *scope = m_locals;
      return variable;
   }
   variable = findVariable(name, scope);
   if (variable != nullptr)
      return variable;
   OVSL_VariableSystem *target = LocalsOrGlobals(m_locals, m_globals);
   if (scope != nullptr)
      *scope = target;
   return localsAlone ? m_locals->createAlone(name, m_outerNames) : target->create(name);
}

OVSL_Variable *OVSL_VM::findOrCreateLocalVariable(const OVSL_Identifier &name)
{
   uint32_t hash = OVSLHashIdentifier(name);
   OVSL_VariableSystem *target = LocalsOrGlobals(m_locals, m_globals);
   OVSL_Variable *variable = target->find(name, hash);
   return (variable != nullptr) ? variable : target->create(name, hash, nullptr);
}

OVSL_Variable *OVSL_VM::createVariable(const OVSL_Identifier &name)
{
   uint32_t hash = OVSLHashIdentifier(name);
   if (isDefinedConstant(name) || m_globals->find(name, hash) != nullptr || (m_locals != nullptr && m_locals->find(name, hash) != nullptr))
      return nullptr;
   return LocalsOrGlobals(m_locals, m_globals)->create(name, hash, nullptr);
}

void OVSL_VM::setGlobalVariable(const OVSL_Identifier &name, OVSL_Value *value)
{
   setGlobalVariable(name, OVSLHashIdentifier(name), value);
}

void OVSL_VM::setGlobalVariable(const OVSL_Identifier &name, uint32_t hash, OVSL_Value *value)
{
   OVSL_Variable *variable = m_globals->find(name, hash);
   if (variable != nullptr)
      variable->setValue(value);
   else
      m_globals->create(name, hash, value);
}

bool OVSL_VM::addConstant(const OVSL_Identifier &name, OVSL_Value *value)
{
   if (isDefinedConstant(name))
   {
      releaseValue(value);
      return false;
   }
   if (m_constants == nullptr)
      m_constants = new OVSL_VariableSystem(this, VS_TYPE_CONSTANT);
   m_constants->create(name, value);
   return true;
}

// Out of line: the calls that bind parameters inline run it only where the
// program has constants.
bool OVSL_VM::isHiddenByConstant(const OVSL_Variable *variable)
{
   return m_constants->find(variable->getName(), variable->getHash()) != nullptr;
}

bool OVSL_VM::isDefinedConstant(const OVSL_Identifier &name)
{
   if (m_constants != nullptr && m_constants->find(name) != nullptr)
      return true;
   OVSL_Value *value = m_env->getConstantValue(name, this);
   if (value == nullptr)
      return false;
   releaseValue(value);
   return true;
}

void OVSL_VM::setContextObject(OVSL_Value *value)
{
   OVSL_Value *previous = m_contextObject;
   if (value != nullptr && value->isObject() && value->getValueAsObject() != nullptr)
   {
      m_contextObject = value;
      // The next object's attributes take the records of the same names.
      if (m_contextVariables != nullptr)
         m_contextVariables->park();
      else
         m_contextVariables = new OVSL_VariableSystem(this, VS_TYPE_CONTEXT);
   }
   else
   {
      releaseValue(value);
      m_contextObject = nullptr;
      delete m_contextVariables;
      m_contextVariables = nullptr;
   }
   releaseValue(previous);
}

OVSL_VariableSystem *OVSL_VM::newLocalScope()
{
   return new OVSL_VariableSystem(this, VS_TYPE_LOCAL);
}
