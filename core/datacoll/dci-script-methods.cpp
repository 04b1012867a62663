// The methods of the script class "DCI" and its attributes of live values. Each finds the live
// item again as the script's user; values, history, aggregates and anomalies need the read right
// on the owner, deleting and switching the item the modify right.
#include "../script-objects/netobj-methods.h"

#include "ovcore-datacoll-info.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-datacoll-script-services.h"
#include "ovcore-datacoll-dci-script.h"
#include "ovcore-dc-services-script-names.h"

#include <ovsl-vm.h>

#include <ctime>

namespace
{
using DCIHandle = std::shared_ptr<DCObjectInfo>;

// Callers test only the item and then use the owner, so the two must be set or empty together. The
// shared pointers keep both alive for the length of a method call.
struct DCILiveDCI
{
   std::shared_ptr<DCObject> dci;
   std::shared_ptr<DataCollectionTarget> owner;
};

// The cast has to match the handle type that dci-script-class.cpp allocates. The reference points
// into the script object and must not outlive it.
const DCIHandle &DCIHandleOf(OVSL_Object *object)
{
   return *static_cast<const DCIHandle *>(object->getData());
}

// The live item and its owner, both null when the item is gone or the
// script may not hold the right on the owner (0: no right asked).
DCILiveDCI DCIFindLive(const DCIHandle &info, OVSL_VM *vm, uint64_t right)
{
   DCILiveDCI live;
   // The descriptor alone does not give access to the item, so the lookup is repeated on every
   // call and fills in the owner as well.
   live.dci = FindDCObjectByInfo(info.get(), ScriptUserId(vm), &live.owner);
   // A missing right gives the same empty pair as a missing item, so callers cannot tell the two
   // apart and treat them alike.
   if ((live.dci != nullptr) && (right != 0) && !IsAllowed(vm, right, *live.owner))
      return DCILiveDCI{};
   return live;
}

// Gives the current time if the argument at this index was not passed: with one argument, index 1
// means now. The caller has already checked the type.
time_t DCITimeArgument(int argc, OVSL_Value **argv, int index)
{
   return (argc > index) ? static_cast<time_t>(argv[index]->getValueAsInt64()) : time(nullptr);
}

// getMinValue/getMaxValue/getAverageValue/getSumValue(from[, to])
template <int function> int DCIAggregateValue(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   // The count is checked here because the method table gives -1 for methods with optional
   // arguments.
   if ((argc < 1) || (argc > 2))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   for (int i = 0; i < argc; i++)
      if (!argv[i]->isInteger())
         return OVSL_ERR_NOT_INTEGER;
   DCILiveDCI live = DCIFindLive(DCIHandleOf(object), vm, OBJECT_ACCESS_READ);
   *result = (live.dci != nullptr) ? GetAggregateValueForScript(vm, *live.dci, function, static_cast<time_t>(argv[0]->getValueAsInt64()),
                                                                DCITimeArgument(argc, argv, 1))
                                   : vm->createValue();
   return OVSL_ERR_SUCCESS;
}

// getValues/getValuesAsDataPoints(from[, to[, raw[, tier[, aggregation]]]])
template <bool withTimestamps> int DCIValues(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if ((argc < 1) || (argc > 5))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isInteger() || ((argc >= 2) && !argv[1]->isInteger()))
      return OVSL_ERR_NOT_INTEGER;
   if (((argc >= 4) && !argv[3]->isString()) || ((argc == 5) && !argv[4]->isString()))
      return OVSL_ERR_NOT_STRING;
   // The flag is not type-checked; the script value's truth decides, and leaving it out means
   // transformed values.
   bool raw = (argc >= 3) && argv[2]->isTrue();
   int tier = (argc >= 4) ? DciTierFromName(argv[3]->getValueAsCString()) : 0;
   int aggregation = (argc == 5) ? DciAggregationFromName(argv[4]->getValueAsCString()) : 0;
   // A min-max pair is no single value a script could be given.
   constexpr int MIN_MAX = 3;
   // An unknown tier or aggregation name is negative and ends as an error before the item is
   // looked up.
   if ((tier < 0) || (aggregation < 0) || (aggregation == MIN_MAX))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   DCILiveDCI live = DCIFindLive(DCIHandleOf(object), vm, OBJECT_ACCESS_READ);
   *result = (live.dci != nullptr) ? ReadDCIDataForScript(vm, *live.dci, *live.owner, static_cast<time_t>(argv[0]->getValueAsInt64()),
                                                          DCITimeArgument(argc, argv, 1), raw, tier, aggregation, withTimestamps)
                                   : vm->createValue();
   return OVSL_ERR_SUCCESS;
}

// detectAnomalies(from[, to[, threshold]])
int DCIDetectAnomalies(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if ((argc < 1) || (argc > 3))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isInteger() || ((argc >= 2) && !argv[1]->isInteger()))
      return OVSL_ERR_NOT_INTEGER;
   if ((argc == 3) && !argv[2]->isNumeric())
      return OVSL_ERR_BAD_ARITHMETIC_CONVERSION;
   double threshold = (argc == 3) ? argv[2]->getValueAsReal() : 0.75;
   DCILiveDCI live = DCIFindLive(DCIHandleOf(object), vm, OBJECT_ACCESS_READ);
   *result = (live.dci != nullptr)
                 ? DetectAnomaliesForScript(vm, *live.owner, live.dci->getId(), static_cast<time_t>(argv[0]->getValueAsInt64()),
                                            DCITimeArgument(argc, argv, 1), threshold)
                 : vm->createValue();
   return OVSL_ERR_SUCCESS;
}

int DCIForcePoll(OVSL_Object *object, int, OVSL_Value **, OVSL_Value **result, OVSL_VM *vm)
{
   // No right on the owner is asked; finding the item as the script's user is enough. The script
   // gets null whether or not a poll was requested.
   DCILiveDCI live = DCIFindLive(DCIHandleOf(object), vm, 0);
   if (live.dci != nullptr)
      live.dci->requestForcePoll(-1);
   return ReturnNull(vm, result);
}

// Works from the descriptor without finding the live item. True says that the profile was
// requested for a single-value item, not that it is finished, since the work runs asynchronously.
int DCIGenerateAnomalyProfile(OVSL_Object *object, int, OVSL_Value **, OVSL_Value **result, OVSL_VM *vm)
{
   const DCIHandle &info = DCIHandleOf(object);
   bool item = (info->getType() == DCO_TYPE_ITEM);
   if (item)
      GenerateAnomalyProfileAsync(info->getId(), info->getOwnerId());
   *result = vm->createValue(item);
   return OVSL_ERR_SUCCESS;
}

int DCIDelete(OVSL_Object *object, int, OVSL_Value **, OVSL_Value **result, OVSL_VM *vm)
{
   DCILiveDCI live = DCIFindLive(DCIHandleOf(object), vm, OBJECT_ACCESS_MODIFY);
   // An item that came from a template is refused here, even with the modify right.
   if ((live.dci == nullptr) || (live.dci->getTemplateId() != 0))
      return Refuse(vm, result);
   // The name is taken before the deletion for use in the audit line after it. The id can still be
   // read then, because live.dci holds the item.
   SharedString name = live.dci->getName();
   bool deleted = live.owner->deleteDCObject(live.dci->getId(), true, ScriptUserId(vm));
   if (deleted)
      vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, live.owner->getId(), L"DCI \"%ls\" [%u] deleted from object %ls by script",
                        name.cstr(), live.dci->getId(), live.owner->getName());
   *result = vm->createValue(deleted);
   return OVSL_ERR_SUCCESS;
}

// enable(flag)
int DCIEnable(OVSL_Object *object, int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   DCILiveDCI live = DCIFindLive(DCIHandleOf(object), vm, OBJECT_ACCESS_MODIFY);
   if (live.dci == nullptr)
      return Refuse(vm, result);
   bool enable = argv[0]->isTrue();
   IntegerArray<uint32_t> ids;
   ids.add(live.dci->getId());
   // setItemStatus works on a list and answers with one code per id; with a single id, the code at
   // index 0 is the whole answer. The returned array is owned here.
   std::unique_ptr<IntegerArray<uint32_t>> codes(
       live.owner->setItemStatus(ids, enable ? ITEM_STATUS_ACTIVE : ITEM_STATUS_DISABLED, ScriptUserId(vm), true));
   // The size is tested before index 0 is read. A code other than 0 means the status was not
   // changed, so nothing is applied or logged.
   if ((codes == nullptr) || (codes->size() == 0) || (codes->get(0) != 0))
      return Refuse(vm, result);
   live.owner->applyDCIChanges(false);
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, live.owner->getId(), L"DCI \"%ls\" [%u] on object %ls %ls by script",
                     live.dci->getName().cstr(), live.dci->getId(), live.owner->getName(), enable ? L"enabled" : L"disabled");
   *result = vm->createValue(true);
   return OVSL_ERR_SUCCESS;
}

// Has to stay constexpr: the global class object reads it while globals are constructed, and their
// order across source files is not fixed. A count of -1 leaves the check to the handler.
constexpr DCIScriptMethod s_dciObjectMethods[] = {
    {"delete", DCIDelete, 0},
    {"detectAnomalies", DCIDetectAnomalies, -1},
    {"enable", DCIEnable, 1},
    {"forcePoll", DCIForcePoll, 0},
    {"generateAnomalyProfile", DCIGenerateAnomalyProfile, 0},
    {"getAverageValue", DCIAggregateValue<static_cast<int>(AggregationFunction::AVG)>, -1},
    {"getMaxValue", DCIAggregateValue<static_cast<int>(AggregationFunction::MAX)>, -1},
    {"getMinValue", DCIAggregateValue<static_cast<int>(AggregationFunction::MIN)>, -1},
    {"getSumValue", DCIAggregateValue<static_cast<int>(AggregationFunction::SUM)>, -1},
    {"getValues", DCIValues<false>, -1},
    {"getValuesAsDataPoints", DCIValues<true>, -1},
};
} // namespace

const DCIScriptMethod *DCIScriptMethods(size_t *count)
{
   *count = sizeof(s_dciObjectMethods) / sizeof(s_dciObjectMethods[0]);
   return s_dciObjectMethods;
}

// Serves the four value attributes of class "DCI". Null stands for a missing item, a missing read
// right or, when only a current value will do, an outdated one: for such an item "cachedValue"
// still answers where "currentValue" gives null.
OVSL_Value *LiveDCIValueForOVSL(const std::shared_ptr<DCObjectInfo> &dci, bool raw, bool currentOnly, OVSL_VM *vm)
{
   DCILiveDCI live = DCIFindLive(dci, vm, OBJECT_ACCESS_READ);
   if ((live.dci == nullptr) || (currentOnly && !IsDCIValueCurrent(*live.dci)))
      return vm->createValue();
   return GetDCIValueForScript(vm, *live.dci, raw);
}
