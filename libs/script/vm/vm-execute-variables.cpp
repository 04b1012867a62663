// Instructions on named variables: push, assign, step, append text and the
// declarations. By-name forms resolve the name once and, where the scope
// allows it, rewrite themselves into a direct reference to the variable.
#include "ovsl-vm.h"
#include "ovsl-array.h"
#include "vm-argument-names.h"

// A local of an untraced run is remembered in the activation's frame,
// where later instructions naming it find it after calls and returns too.
// Outside loops that is all: the instruction stays as it is, so calls and
// returns have nothing to give back. Inside a loop the reference saves more
// than the restoring costs. A traced run lists every rewriting, so it
// rewrites as ever.
void OVSL_VM::rewriteToReference(OVSL_Instruction *instruction, OVSL_VariableSystem *scope, OVSL_Variable *variable, int16_t opcode)
{
   // The context object's attributes are read afresh every time.
   if (scope == m_contextVariables && scope != nullptr)
      return;
   uint32_t key = m_frameKeys[m_cp];
   if (scope == m_locals && scope != nullptr && m_traceStream == nullptr && key != 0)
   {
      m_locals->rememberFrameVariable(key & ~OVSL_FRAME_KEY_IN_LOOP, variable);
      if ((key & OVSL_FRAME_KEY_IN_LOOP) == 0)
         return;
   }
   if (scope != nullptr && scope->createVariableReferenceRestorePoint(static_cast<uint32_t>(m_cp), instruction->m_operand.m_identifier))
   {
      instruction->m_opCode = opcode;
      instruction->m_operand.m_variable = variable;
   }
}

// The local that the by-name assignment at the address, ending a fused
// step, creates where its name can find nothing else (see
// findOrCreateVariable), remembered as the assignment would remember it;
// null where the plain instructions have to look the name up. A fused step
// asks only where its assignment cannot fail then, and makes it at once:
// the step changes nothing before, and the local needs no value before.
OVSL_Variable *OVSL_VM::createAssignedLocal(int32_t address)
{
   OVSL_Instruction *assignment = m_instructions.get(address);
   if (assignment->m_opCode != OPCODE_SET || m_locals == nullptr || m_contextObject != nullptr || m_expressionVariables != nullptr ||
       m_traceStream != nullptr)
      return nullptr;
   OVSL_Variable *variable = m_locals->createAloneLocal(*assignment->m_operand.m_identifier, m_outerNames, true);
   if (variable == nullptr)
      return nullptr;
   int32_t cp = m_cp;
   m_cp = address;
   rewriteToReference(assignment, m_locals, variable, OPCODE_SET_VARREF);
   m_cp = cp;
   return variable;
}

// The scope is null where the instruction stays as it is: a local that the
// frame remembers, outside a loop.
OVSL_Variable *OVSL_VM::findAssignable(OVSL_Instruction *instruction, OVSL_VariableSystem **scope)
{
   uint32_t key = m_frameKeys[instruction - m_instructions.getBuffer()];
   OVSL_Variable *variable = m_locals->frameVariable(key & ~OVSL_FRAME_KEY_IN_LOOP);
   if (variable != nullptr)
   {
      *scope = ((key & OVSL_FRAME_KEY_IN_LOOP) != 0) ? m_locals : nullptr;
      return variable;
   }
   return findAssignableByName(instruction, scope);
}

OVSL_Variable *OVSL_VM::findAssignableByName(OVSL_Instruction *instruction, OVSL_VariableSystem **scope)
{
   OVSL_Variable *variable = findOrCreateVariable(*instruction->m_operand.m_identifier, scope);
   if (variable->isConstant())
   {
      error(OVSL_ERR_ASSIGNMENT_TO_CONSTANT);
      return nullptr;
   }
   return variable;
}

// A local this activation found before comes from the frame.
bool OVSL_VM::pushVariable(OVSL_Instruction *instruction)
{
   OVSL_VariableSystem *scope = nullptr;
   OVSL_Variable *variable = nullptr;
   if (instruction->m_stackItems == NOT_AN_ENVIRONMENT_CONSTANT)
   {
      variable = frameVariable(instruction);
      if (variable != nullptr)
         scope = m_locals;
   }
   else
   {
      OVSL_Value *constant = m_env->getConstantValue(*instruction->m_operand.m_identifier, this);
      if (constant != nullptr)
      {
         m_dataStack.push(constant);
         return true;
      }
      instruction->m_stackItems = NOT_AN_ENVIRONMENT_CONSTANT;
   }
   if (variable == nullptr)
      variable = findOrCreateVariable(*instruction->m_operand.m_identifier, &scope);
   OVSL_Value *value = variable->getValue();
   value->incRefCount();
   m_dataStack.push(value);
   rewriteToReference(instruction, scope, variable, OPCODE_PUSH_VARREF);
   return true;
}

OVSL_Value *OVSL_VM::findNamedConstant(const OVSL_Identifier &name)
{
   OVSL_Value *value = m_env->getConstantValue(name, this);
   if (value != nullptr)
      return value;
   OVSL_Variable *constant = (m_constants != nullptr) ? m_constants->find(name) : nullptr;
   if (constant == nullptr)
      return nullptr;
   value = constant->getValue();
   value->incRefCount();
   return value;
}

bool OVSL_VM::pushNamedConstant(OVSL_Instruction *instruction)
{
   const OVSL_Identifier &name = *instruction->m_operand.m_identifier;
   OVSL_Value *value = m_env->getConstantValue(name, this);
   if (value != nullptr)
   {
      m_dataStack.push(value);
      return true;
   }
   OVSL_Variable *constant = (m_constants != nullptr) ? m_constants->find(name) : nullptr;
   if (constant == nullptr)
   {
      error(OVSL_ERR_NO_SUCH_CONSTANT);
      return false;
   }
   value = constant->getValue();
   value->incRefCount();
   m_dataStack.push(value);
   rewriteToReference(instruction, m_constants, constant, OPCODE_PUSH_VARREF);
   return true;
}

bool OVSL_VM::setVariable(OVSL_Instruction *instruction)
{
   if (!hasValues(1))
      return false;
   OVSL_VariableSystem *scope = nullptr;
   OVSL_Variable *variable = findAssignable(instruction, &scope);
   if (variable == nullptr)
      return false;
   assignVariable(variable, instruction->m_stackItems);
   if (scope != nullptr)
      rewriteToReference(instruction, scope, variable, OPCODE_SET_VARREF);
   return true;
}

bool OVSL_VM::stepVariable(OVSL_Instruction *instruction)
{
   OVSL_VariableSystem *scope = nullptr;
   OVSL_Variable *variable = findAssignable(instruction, &scope);
   if (variable == nullptr)
      return false;
   int opcode = instruction->m_opCode;
   bool dropped = isDroppedAtOnce(instruction);
   if (!(dropped ? stepVariableInPlace(variable, opcode == OPCODE_INC) : stepVariableValue(variable, referenceStepForm(opcode))))
      return false;
   if (scope != nullptr)
      rewriteToReference(instruction, scope, variable, referenceStepForm(opcode));
   if (dropped)
      m_cp++;
   return true;
}

// "i++;" outside a trace: the old value would be pushed only to be popped.
// The step then passes over the pop.
bool OVSL_VM::isDroppedAtOnce(const OVSL_Instruction *instruction) const
{
   if (m_traceStream != nullptr || (instruction->m_opCode != OPCODE_INC && instruction->m_opCode != OPCODE_DEC))
      return false;
   int32_t next = static_cast<int32_t>(instruction - m_instructions.getBuffer()) + 1;
   return next < m_instructions.size() && instruction[1].m_opCode == OPCODE_POP && instruction[1].m_stackItems == 1;
}

// The variable gets a cell of its own before it changes when the old value
// is still held elsewhere (the stack, another variable, a container).
bool OVSL_VM::stepVariableValue(OVSL_Variable *variable, int opcode)
{
   OVSL_Value *value = variable->getValue();
   if (!value->isNumeric())
   {
      error(OVSL_ERR_BAD_ARITHMETIC_CONVERSION);
      return false;
   }
   bool prefix = (opcode == OPCODE_INCP_VARREF || opcode == OPCODE_DECP_VARREF);
   if (!prefix)
   {
      value->incRefCount();
      m_dataStack.push(value);
   }
   if (value->isShared())
   {
      value = createValue(static_cast<const OVSL_Value *>(value));
      variable->setValue(value);
   }
   if (opcode == OPCODE_INC_VARREF || opcode == OPCODE_INCP_VARREF)
      value->increment();
   else
      value->decrement();
   if (prefix)
   {
      value->incRefCount();
      m_dataStack.push(value);
   }
   return true;
}

bool OVSL_VM::stepVariableInPlace(OVSL_Variable *variable, bool increment)
{
   OVSL_Value *value = variable->getValue();
   if (!value->isNumeric())
   {
      error(OVSL_ERR_BAD_ARITHMETIC_CONVERSION);
      return false;
   }
   if (value->isShared())
   {
      value = createValue(static_cast<const OVSL_Value *>(value));
      variable->setValue(value);
   }
   if (increment)
      value->increment();
   else
      value->decrement();
   return true;
}

bool OVSL_VM::concatAssign(OVSL_Instruction *instruction)
{
   if (!hasValues(1))
      return false;
   OVSL_VariableSystem *scope = nullptr;
   OVSL_Variable *variable = findAssignable(instruction, &scope);
   if (variable == nullptr)
   {
      releaseValue(m_dataStack.pop());
      return false;
   }
   if (!concatAssignValue(variable, instruction->m_stackItems))
      return false;
   if (scope != nullptr)
      rewriteToReference(instruction, scope, variable, OPCODE_CONCAT_ASSIGN_VARREF);
   return true;
}

// The part stays on the stack until it is appended: when memory runs out on
// the way, the run's clean-up releases it with the rest of the stack.
bool OVSL_VM::concatAssignValue(OVSL_Variable *variable, int16_t popFlag)
{
   if (!hasValues(1))
      return false;
   OVSL_Value *part = m_dataStack.peek();
   OVSL_Value *value = variable->getValue();
   if (value->isShared())
   {
      value = createValue(static_cast<const OVSL_Value *>(value));
      variable->setValue(value);
   }
   if (!value->isStringType() && !value->convert(OVSL_VALUE_STRING))
   {
      releaseValue(m_dataStack.pop());
      error(OVSL_ERR_TYPE_CAST);
      return false;
   }
   uint32_t length;
   const wchar_t *text = part->getValueAsString(&length);
   value->concatenate(text, length);
   releaseValue(m_dataStack.pop());
   if (popFlag == 0)
   {
      value->incRefCount();
      m_dataStack.push(value);
   }
   return true;
}

// The parameter is a local the function's instructions will look for: its
// frame slot gets it at once, unless a constant of its name hides it.
bool OVSL_VM::bindArgument(const OVSL_Instruction *instruction)
{
   const OVSL_Identifier &name = *instruction->m_operand.m_identifier;
   int number = m_bindCounter++;
   OVSL_Value *value = m_locals->heldArgument(number);
   if (value != nullptr)
      value->incRefCount();
   else
      value = argumentVariableValue(number);
   OVSL_Variable *target = m_locals->createParked(name, value);
   if (target == nullptr)
      target = bindByName(name, value);
   if (m_traceStream == nullptr)
      rememberParameter(static_cast<uint32_t>(m_cp), target);
   return true;
}

OVSL_Variable *OVSL_VM::bindByName(const OVSL_Identifier &name, OVSL_Value *value)
{
   uint32_t hash = OVSLHashIdentifier(name);
   OVSL_Variable *target = m_locals->find(name, hash);
   if (target == nullptr)
      return m_locals->create(name, hash, value);
   target->setValue(value);
   return target;
}

// A new reference to the value of "$number", or a new null value.
OVSL_Value *OVSL_VM::argumentVariableValue(int number)
{
   OVSLArgumentName argument(number);
   OVSL_Variable *source = m_locals->find(argument.name(), argument.hash());
   if (source == nullptr)
      return createValue();
   OVSL_Value *value = source->getValue();
   value->incRefCount();
   return value;
}

bool OVSL_VM::declareLocal(const OVSL_Identifier &name, bool initialised)
{
   OVSL_Value *value = nullptr;
   if (initialised && (value = popValue()) == nullptr)
      return false;
   OVSL_Variable *variable = m_locals->find(name);
   if (variable == nullptr)
      m_locals->create(name, value);
   else if (initialised)
      variable->setValue(value);
   return true;
}

bool OVSL_VM::declareGlobal(const OVSL_Identifier &name, bool initialised)
{
   OVSL_Value *value = nullptr;
   if (initialised && (value = popValue()) == nullptr)
      return false;
   OVSL_Variable *variable = m_globals->find(name);
   if (variable != nullptr)
   {
      if (initialised)
         variable->setValue(value);
      return true;
   }
   if (findVariable(name) != nullptr)
   {
      releaseValue(value);
      error(OVSL_ERR_VARIABLE_ALREADY_EXIST);
      return false;
   }
   m_globals->create(name, value);
   return true;
}

bool OVSL_VM::declareArray(const OVSL_Identifier &name, bool global)
{
   OVSL_Variable *variable = global ? m_globals->find(name) : findVariable(name);
   if (variable != nullptr)
   {
      if (variable->getValue()->isArray())
         return true;
      error(OVSL_ERR_VARIABLE_ALREADY_EXIST);
      return false;
   }
   if (global)
   {
      if (findVariable(name) != nullptr)
      {
         error(OVSL_ERR_VARIABLE_ALREADY_EXIST);
         return false;
      }
      m_globals->create(name, createValue(new OVSL_Array(this)));
      return true;
   }
   variable = createVariable(name);
   if (variable == nullptr)
   {
      error(OVSL_ERR_VARIABLE_ALREADY_EXIST);
      return false;
   }
   variable->setValue(createValue(new OVSL_Array(this)));
   return true;
}
