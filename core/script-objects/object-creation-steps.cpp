// The steps that end every creation of an object by a script: link it under
// its parent, publish it and record it, or delete it again when the link is
// refused, so a failed creation leaves no orphan; and the arguments of the
// routines that take a name and whole numbers.
#include "ovcore-objects-insert.h"
#include "ovcore-script-objects-create.h"

int AdoptObjectCreatedByScript(const std::shared_ptr<NetObj> &parent, const std::shared_ptr<NetObj> &child, OVSL_Value **result,
                               OVSL_VM *vm)
{
   if (!NetObj::linkObjects(parent, child))
   {
      child->deleteObject();
      return ReturnScriptValue(result, vm->createValue());
   }
   child->publish();
   vm->writeAuditLog(L"OBJECTS", true, child->getId(), L"%ls %ls [%u] created under %ls %ls [%u] by script", child->getObjectClassNameW(),
                     child->getName(), child->getId(), parent->getObjectClassNameW(), parent->getName(), parent->getId());
   return ReturnScriptValue(result, child->createOVSLObject(vm));
}

int InsertObjectCreatedByScript(const std::shared_ptr<NetObj> &parent, const std::shared_ptr<NetObj> &child, OVSL_Value **result,
                                OVSL_VM *vm)
{
   if (!NetObjInsert(child, true, false))
      return ReturnScriptValue(result, vm->createValue());
   return AdoptObjectCreatedByScript(parent, child, result, vm);
}

int NameAndWholeNumberArguments(int argc, OVSL_Value **argv, int max)
{
   int error = CreationArgumentCount(argc, 1, max);
   if (error != OVSL_ERR_SUCCESS)
      return error;
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   for (int i = 1; i < argc; i++)
      if (!argv[i]->isInteger())
         return OVSL_ERR_NOT_INTEGER;
   return OVSL_ERR_SUCCESS;
}

json_t *IntegerMembersFromScript(int argc, OVSL_Value **argv, const char *const *members)
{
   json_t *object = json_object();
   for (int i = 1; i < argc; i++)
      SetIntegerMemberFromScript(object, members[i - 1], argv[i]);
   return object;
}
