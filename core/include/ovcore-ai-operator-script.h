// The script class "AIOperator": a read-only view of one AI operator. Each
// object holds its own shared reference, so the operator stays readable
// while a script holds it, even after the server deleted it, and every
// read shows the operator's state at that moment.
//
// Thread-safety: one instance shared by every VM; texts are copied under
// the operator's lock, numbers and flags read without it.
#pragma once

#include <ovsl-object.h>

#include <memory>

class AIOperatorInstance;

class OVSL_AIOperatorClass : public OVSL_Class
{
 public:
   OVSL_AIOperatorClass();

   OVSL_Value *getAttr(OVSL_Object *object, const OVSL_Identifier &name) override;
   void onObjectDelete(OVSL_Object *object) override;
};

extern OVSL_AIOperatorClass g_ovslAIOperatorClass;

// A new object value holding its own reference to the operator.
OVSL_Value *CreateAIOperatorScriptObject(OVSL_VM *vm, std::shared_ptr<AIOperatorInstance> instance);
