// The DCI methods and the attribute "templates" of the script class "DataCollectionTarget". Lookups
// run as the script's user, so a script sees and changes only the items its user may; values
// pushed from scripts go into push items only.
#include "../script-objects/dctarget-methods.h"
#include "dci-script-rules.h"

#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-kernel-ids.h"

#include <ovsl-array.h>
#include <ovthread.h>
#include <ovsrv-dci-types.h>

namespace
{
using DCIPtr = std::shared_ptr<DCObject>;
using Lookup = DCIPtr (DataCollectionOwner::*)(const wchar_t *, uint32_t) const;

constexpr int CREATABLE_ORIGINS = DCI_ORIGIN_ETHERNET_IP + 1;

int ReturnDCI(const DCIPtr &dci, OVSL_VM *vm, OVSL_Value **result)
{
   *result = (dci != nullptr) ? dci->createOVSLObject(vm) : vm->createValue();
   return OVSL_ERR_SUCCESS;
}

// An optional interval or retention argument: null or absent is none.
const wchar_t *SettingText(int argc, OVSL_Value **argv, int index)
{
   return (argc > index) ? OptionalTextOf(argv[index]) : nullptr;
}

// createDCI(origin, name, description, dataType[, pollingInterval[, retentionTime]])
int CreateDCI(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if ((argc < 4) || (argc > 6))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   for (int i = 0; i < argc; i++)
      if ((i < 4) ? !IsText(argv[i]) : !IsOptionalText(argv[i]))
         return OVSL_ERR_NOT_STRING;
   int origin = ScriptOriginOf(argv[0], CREATABLE_ORIGINS);
   int dataType = ScriptDataTypeOf(argv[3]);
   if ((origin < 0) || (dataType < 0))
      return ReturnNull(vm, result);
   std::shared_ptr<DataCollectionTarget> target = DCTargetOf(object);
   if (!MayModify(vm, *target))
      return ReturnNull(vm, result);
   const wchar_t *interval = SettingText(argc, argv, 4);
   const wchar_t *retention = SettingText(argc, argv, 5);
   auto dci = new DCItem(CreateUniqueId(IDG_ITEM), argv[1]->getValueAsCString(), origin, dataType, PollingScheduleOf(interval), interval,
                         RetentionTypeOf(retention), retention, target, argv[2]->getValueAsCString());
   uint32_t id = dci->getId();
   if (!target->addDCObject(dci, false, true))
   {
      delete dci;
      return ReturnNull(vm, result);
   }
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, target->getId(), L"DCI \"%ls\" [%u] created on object %ls by script",
                     argv[1]->getValueAsCString(), id, target->getName());
   return ReturnDCI(target->getDCObjectById(id, 0, true), vm, result);
}

int DeleteDCI(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   std::shared_ptr<DataCollectionTarget> target = DCTargetOf(object);
   if (!MayModify(vm, *target))
      return Refuse(vm, result);
   uint32_t userId = ScriptUserId(vm);
   DCIPtr dci = target->getDCObjectById(argv[0]->getValueAsUInt32(), userId, true);
   if ((dci == nullptr) || (dci->getTemplateId() != 0))
      return Refuse(vm, result);
   bool deleted = target->deleteDCObject(dci->getId(), true, userId);
   if (deleted)
      vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, target->getId(), L"DCI \"%ls\" [%u] deleted from object %ls by script",
                        dci->getName().cstr(), dci->getId(), target->getName());
   *result = vm->createValue(deleted);
   return OVSL_ERR_SUCCESS;
}

// findAllDCIs([name[, description[, userTag[, relatedObject]]]]): null is no filter.
int FindAllDCIs(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (argc > 4)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   const wchar_t *patterns[3] = {nullptr, nullptr, nullptr};
   for (int i = 0; (i < argc) && (i < 3); i++)
   {
      if (!IsOptionalText(argv[i]))
         return OVSL_ERR_NOT_STRING;
      patterns[i] = OptionalTextOf(argv[i]);
   }
   uint32_t relatedObject = 0;
   if ((argc == 4) && !argv[3]->isNull())
   {
      if (argv[3]->isObject(L"NetObj"))
         relatedObject = OVSL_NetObjClass::objectOf(argv[3]->getValueAsObject())->getId();
      else if (argv[3]->isInteger())
         relatedObject = argv[3]->getValueAsUInt32();
      else
         return OVSL_ERR_NOT_INTEGER;
   }
   auto list = new OVSL_Array(vm);
   DCTargetOf(object)->getAllDCObjectsForOVSL(list, vm, patterns[0], patterns[1], patterns[2], relatedObject, ScriptUserId(vm));
   *result = vm->createValue(list);
   return OVSL_ERR_SUCCESS;
}

int FindDCIById(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   return ReturnDCI(DCTargetOf(object)->getDCObjectById(argv[0]->getValueAsUInt32(), ScriptUserId(vm), true), vm, result);
}

template <Lookup lookup> int FindDCIFromScript(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!IsText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   return ReturnDCI((DCTargetOf(object).get()->*lookup)(argv[0]->getValueAsCString(), ScriptUserId(vm)), vm, result);
}

// pushDCIData(id, value[, timestamp]): the timestamp in milliseconds since 1970. A value at its
// item's last value time would replace history, so it is refused rather than moved.
int PushDCIData(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if ((argc < 2) || (argc > 3))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isInteger() || ((argc == 3) && !argv[2]->isInteger()))
      return OVSL_ERR_NOT_INTEGER;
   if (!IsText(argv[1]))
      return OVSL_ERR_NOT_STRING;
   std::shared_ptr<DataCollectionTarget> target = DCTargetOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_PUSH_DATA, *target))
      return Refuse(vm, result);
   DCIPtr dci = target->getDCObjectById(argv[0]->getValueAsUInt32(), ScriptUserId(vm), true);
   if (!IsPushable(dci))
      return Refuse(vm, result);
   bool explicitTime = (argc == 3);
   int64_t ms = explicitTime ? argv[2]->getValueAsInt64() : GetCurrentTimeMs();
   if (ms == dci->getLastValueTimestamp())
   {
      if (explicitTime)
         return Refuse(vm, result);
      ThreadSleepMs(1);
      ms = GetCurrentTimeMs();
   }
   if (!target->processNewDCValue(dci, Timestamp::fromMilliseconds(ms), argv[1]->getValueAsCString(), nullptr, explicitTime))
      return Refuse(vm, result);
   dci->raiseLastPollTime(ms);
   *result = vm->createValue(true);
   return OVSL_ERR_SUCCESS;
}

int ReadInternalParameter(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!IsText(argv[0]))
      return OVSL_ERR_NOT_STRING;
   wchar_t buffer[256];
   if (DCTargetOf(object)->getInternalMetric(argv[0]->getValueAsCString(), buffer, 256) != DCE_SUCCESS)
      return ReturnNull(vm, result);
   *result = vm->createValue(buffer);
   return OVSL_ERR_SUCCESS;
}

const NetObjMethod s_dciMethods[] = {
    {"createDCI", CreateDCI, -1},
    {"deleteDCI", DeleteDCI, 1},
    {"findAllDCIs", FindAllDCIs, -1},
    {"findDCIById", FindDCIById, 1},
    {"findDCIByName", FindDCIFromScript<&DataCollectionOwner::getDCObjectByName>, 1},
    {"findDCIByDescription", FindDCIFromScript<&DataCollectionOwner::getDCObjectByDescription>, 1},
    {"findDCIByTag", FindDCIFromScript<&DataCollectionOwner::getDCObjectByTag>, 1},
    {"findDCIByTagPattern", FindDCIFromScript<&DataCollectionOwner::getDCObjectByTagPattern>, 1},
    {"pushDCIData", PushDCIData, -1},
    {"readInternalParameter", ReadInternalParameter, 1},
};
} // namespace

NetObjMethodGroup DCTargetDCIMethods()
{
   return GroupOf(s_dciMethods);
}

std::shared_ptr<DataCollectionTarget> DCTargetOf(OVSL_Object *object)
{
   return std::static_pointer_cast<DataCollectionTarget>(OVSL_NetObjClass::objectOf(object));
}

OVSL_Value *DCTargetTemplatesForOVSL(const std::shared_ptr<NetObj> &target, OVSL_VM *vm)
{
   return vm->createValue(static_cast<DataCollectionTarget &>(*target).getTemplatesForOVSL(vm));
}
