// The data collection functions of server scripts: reading the last value,
// aggregates and history of items, finding items, making an item, pushing
// a value and the record of an accepted instance. Every item lookup runs as
// the script's user, and making or pushing asks the script's security
// context for the right on the target, as the "DataCollectionTarget"
// methods do.
#include "dci-script-rules.h"

#include "../script-objects/dctarget-methods.h"
#include "ovcore-datacoll-table.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-datacoll-script-functions.h"
#include "ovcore-datacoll-script-services.h"
#include "ovcore-datacoll-history.h"
#include "ovcore-dc-services-script-names.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-script-objects-helpers.h"
#include "ovcore-script-objects-netobj.h"

#include <ovlog.h>
#include <ovsl-array.h>
#include <ovsl-vm.h>
#include <ovsrv-dci-types.h>
#include <ovsrvflags.h>
#include <ovthread.h>

#include <cstring>

namespace
{
using Target = std::shared_ptr<DataCollectionTarget>;
using DCIPtr = std::shared_ptr<DCObject>;
using Lookup = DCIPtr (DataCollectionOwner::*)(const wchar_t *, uint32_t) const;

// Used when a script gives no threshold. The "detectAnomalies" method of class "DCI" writes the
// same 0.75 in its own body, so a change here alone would make the two differ.
constexpr double DEFAULT_ANOMALY_THRESHOLD = 0.75;
// The limit handed to ScriptOriginOf, one above DCI_ORIGIN_COMPUTED. An origin numbered higher
// than that needs this line changed too.
constexpr int ORIGIN_COUNT = DCI_ORIGIN_COMPUTED + 1;

// The target argument: 14 when it is no object, 21 for another class.
int TargetArgument(OVSL_Value *value, Target *target)
{
   std::shared_ptr<NetObj> object;
   int rc = MonitoredObjectArgument(value, L"DataCollectionTarget", &object);
   // The pointer cast makes no check at run time; it rests on MonitoredObjectArgument having
   // accepted the class. On any other code the target stays unset, so callers must test the code
   // before using it.
   if (rc == OVSL_ERR_SUCCESS)
      *target = std::static_pointer_cast<DataCollectionTarget>(object);
   return rc;
}

// Checks the arguments from "from" up to but not including "to": 1 and 4 test arguments 1, 2 and
// 3. It does not know the argument count, so the caller must keep "to" within it.
bool AllIntegers(OVSL_Value **argv, int from, int to)
{
   for (int i = from; i < to; i++)
   {
      if (!argv[i]->isInteger())
         return false;
   }
   return true;
}

// The id must already be checked to be an integer. Null means that the lookup gave this user no
// item, which callers answer with a script null or a refusal, not with an error code.
DCIPtr ItemOf(const Target &target, OVSL_Value *id, OVSL_VM *vm)
{
   return target->getDCObjectById(id->getValueAsUInt32(), ScriptUserId(vm), true);
}

// Stores the result and gives the success code in one expression, so a function can end in a
// single return. A script null passed through here still counts as success.
int Answer(OVSL_Value **result, OVSL_Value *value)
{
   *result = value;
   return OVSL_ERR_SUCCESS;
}

OVSL_Value *ObjectOrNull(const DCIPtr &dci, OVSL_VM *vm)
{
   return (dci != nullptr) ? dci->createOVSLObject(vm) : vm->createValue();
}

// (target, DCI id [, more whole numbers up to count]): the checks every
// function of a target and an item makes, in the order the functions give.
int TargetAndItem(OVSL_Value **argv, int integers, OVSL_VM *vm, Target *target, DCIPtr *dci)
{
   // No argument count is checked here, so this is for functions whose table row fixes the count;
   // argv must hold 1 + integers entries.
   if (!argv[0]->isObject())
      return OVSL_ERR_NOT_OBJECT;
   // With integers 3 this covers the id and both times of an aggregate, with 1 just the id. It
   // comes before the class check, so a wrong class together with a text id is reported as not an
   // integer.
   if (!AllIntegers(argv, 1, 1 + integers))
      return OVSL_ERR_NOT_INTEGER;
   int rc = TargetArgument(argv[0], target);
   // A missing item is still success, with the item left null. Callers therefore test the code
   // first and the item second.
   if (rc == OVSL_ERR_SUCCESS)
      *dci = ItemOf(*target, argv[1], vm);
   return rc;
}

// Arguments of the wrong type end in an error code, while an unknown origin or data type, a
// missing modify right or a target that does not take the item gives script null.
int F_CreateDCI(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isObject())
      return OVSL_ERR_NOT_OBJECT;
   // Arguments 1 to 4 must be text; 5 and 6, the interval and the retention, may be left empty by
   // the script. Reading up to index 6 relies on the count of 7 in the function table.
   for (int i = 1; i < 7; i++)
   {
      if ((i < 5) ? !IsText(argv[i]) : !IsOptionalText(argv[i]))
         return OVSL_ERR_NOT_STRING;
   }
   Target target;
   int rc = TargetArgument(argv[0], &target);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   // Both conversions give a negative number for a name they do not know, so one test covers them
   // together with the right, before an id is used up or an item built.
   int origin = ScriptOriginOf(argv[1], ORIGIN_COUNT);
   int dataType = ScriptDataTypeOf(argv[4]);
   if ((origin < 0) || (dataType < 0) || !IsAllowed(vm, OBJECT_ACCESS_MODIFY, *target))
      return ReturnNull(vm, result);
   const wchar_t *interval = OptionalTextOf(argv[5]);
   const wchar_t *retention = OptionalTextOf(argv[6]);
   // The schedule type and the interval come from the same argument, and so do the retention type
   // and the retention time, which keeps each pair in agreement.
   auto dci = new DCItem(CreateUniqueId(IDG_ITEM), argv[2]->getValueAsCString(), origin, dataType, PollingScheduleOf(interval), interval,
                         RetentionTypeOf(retention), retention, target, argv[3]->getValueAsCString());
   // The id is read while the item is still owned here. Once the target has accepted the item,
   // this raw pointer is not used again; the log and the final lookup go by the saved id.
   uint32_t id = dci->getId();
   if (!target->addDCObject(dci, false, true))
   {
      // A target that refuses the item has not taken ownership, so it has to be freed here.
      delete dci;
      return ReturnNull(vm, result);
   }
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, target->getId(), L"DCI \"%ls\" [%u] created on object %ls by script",
                     argv[2]->getValueAsCString(), id, target->getName());
   // Looks the new item up by its saved id with user id 0 instead of the script's user. If it is
   // no longer there, the script gets null although the creation was logged.
   return Answer(result, ObjectOrNull(target->getDCObjectById(id, 0, true), vm));
}

int F_DetectAnomalies(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if ((argc < 3) || (argc > 5))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isObject())
      return OVSL_ERR_NOT_OBJECT;
   // Arguments 1 to 3 are the id, the start and the end, and the end is checked only if given. The
   // threshold is left to the next test because it may be a fraction.
   if (!AllIntegers(argv, 1, (argc > 3) ? 4 : 3))
      return OVSL_ERR_NOT_INTEGER;
   if ((argc == 5) && !argv[4]->isNumeric())
      return OVSL_ERR_BAD_ARITHMETIC_CONVERSION;
   Target target;
   int rc = TargetArgument(argv[0], &target);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   // The item found is only tested for presence; the detection below takes the target and the id
   // instead.
   if (ItemOf(target, argv[1], vm) == nullptr)
      return ReturnNull(vm, result);
   // Without an end time the range runs up to now.
   time_t to = (argc > 3) ? static_cast<time_t>(argv[3]->getValueAsInt64()) : time(nullptr);
   double threshold = (argc == 5) ? argv[4]->getValueAsReal() : DEFAULT_ANOMALY_THRESHOLD;
   return Answer(result, DetectAnomaliesForScript(vm, *target, argv[1]->getValueAsUInt32(), static_cast<time_t>(argv[2]->getValueAsInt64()),
                                                  to, threshold));
}

// The related object of "FindAllDCIs": null for none, an object's id or a
// whole number; false for anything else.
bool RelatedObjectOf(OVSL_Value *value, uint32_t *id)
{
   // Null gives the same 0 that FindAllDCIs uses when the argument is left out.
   if (value->isNull())
      *id = 0;
   else if (value->isObject(L"NetObj"))
      *id = OVSL_NetObjClass::objectOf(value->getValueAsObject())->getId();
   else if (value->isInteger())
      *id = value->getValueAsUInt32();
   else
      return false;
   return true;
}

// Collects the matching items of one target, or of every accessible one when the first argument is
// null. The answer is an array, empty if nothing matches.
int F_FindAllDCIs(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if ((argc < 1) || (argc > 5))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   std::unique_ptr<SharedObjectArray<NetObj>> targets;
   if (argv[0]->isNull())
   {
      // With no context object this list is empty while AF_CHECK_TRUSTED_OBJECTS is set, so a
      // script then has to name a target to find anything.
      targets = GetAccessibleDataCollectionTargets(vm, nullptr);
   }
   else
   {
      if (!argv[0]->isObject())
         return OVSL_ERR_NOT_OBJECT;
      Target target;
      int rc = TargetArgument(argv[0], &target);
      if (rc != OVSL_ERR_SUCCESS)
         return rc;
      // A single named target is put into a list of one, so the search loop below serves both
      // cases.
      targets = std::make_unique<SharedObjectArray<NetObj>>();
      targets->add(target);
   }
   const wchar_t *patterns[3] = {nullptr, nullptr, nullptr};
   // Fills as many patterns as were given: with three arguments the first two are set and the
   // third stays null. The bound of 4 keeps the related object, argument 4, out of the patterns.
   for (int i = 1; (i < argc) && (i < 4); i++)
   {
      if (!IsOptionalText(argv[i]))
         return OVSL_ERR_NOT_STRING;
      patterns[i - 1] = OptionalTextOf(argv[i]);
   }
   uint32_t relatedObject = 0;
   if ((argc == 5) && !RelatedObjectOf(argv[4], &relatedObject))
      return OVSL_ERR_NOT_INTEGER;
   // Created after the last argument check, so none of the error returns above leaves an array
   // behind.
   auto list = new OVSL_Array(vm);
   uint32_t userId = ScriptUserId(vm);
   // Each target appends to the same array. The cast is unchecked and relies on the list holding
   // data collection targets only, which both branches above see to.
   for (int i = 0; i < targets->size(); i++)
      static_cast<DataCollectionTarget *>(targets->get(i))
          ->getAllDCObjectsForOVSL(list, vm, patterns[0], patterns[1], patterns[2], relatedObject, userId);
   return Answer(result, vm->createValue(list));
}

// Tries the accessible targets one after another and stops at the first that gives an item for the
// id. With a context object, only targets that trust it are searched.
int F_FindDCIById(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if ((argc < 1) || (argc > 2))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   // Stays null when the second argument is missing or null, and the search then goes by no
   // context at all.
   std::shared_ptr<NetObj> context;
   if ((argc == 2) && !argv[1]->isNull())
   {
      int rc = MonitoredObjectArgument(argv[1], &context);
      if (rc != OVSL_ERR_SUCCESS)
         return rc;
   }
   std::unique_ptr<SharedObjectArray<NetObj>> targets = GetAccessibleDataCollectionTargets(vm, context.get());
   uint32_t userId = ScriptUserId(vm);
   for (int i = 0; i < targets->size(); i++)
   {
      DCIPtr dci = static_cast<DataCollectionTarget *>(targets->get(i))->getDCObjectById(argv[0]->getValueAsUInt32(), userId, true);
      if (dci != nullptr)
         return Answer(result, dci->createOVSLObject(vm));
   }
   return ReturnNull(vm, result);
}

// (target, text): the target's first item the lookup finds for the
// script's user.
int TargetAndText(OVSL_Value **argv, Lookup lookup, OVSL_VM *vm, DCIPtr *dci)
{
   if (!argv[0]->isObject())
      return OVSL_ERR_NOT_OBJECT;
   if (!IsText(argv[1]))
      return OVSL_ERR_NOT_STRING;
   Target target;
   int rc = TargetArgument(argv[0], &target);
   // The lookup is a member of DataCollectionOwner chosen by the caller, called here on the
   // target. If it finds nothing, the item is null and the code is still success.
   if (rc == OVSL_ERR_SUCCESS)
      *dci = (target.get()->*lookup)(argv[1]->getValueAsCString(), ScriptUserId(vm));
   return rc;
}

// The lookup is a template argument so that each script name gets a plain function of its own for
// the table. No match gives the number 0 here, whereas F_GetDCIValueBy gives null.
template <Lookup lookup> int F_FindDCIBy(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   DCIPtr dci;
   int rc = TargetAndText(argv, lookup, vm, &dci);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   return Answer(result, vm->createValue((dci != nullptr) ? dci->getId() : 0u));
}

template <Lookup lookup> int F_GetDCIValueBy(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   DCIPtr dci;
   int rc = TargetAndText(argv, lookup, vm, &dci);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   return Answer(result, (dci != nullptr) ? GetDCIValueForScript(vm, *dci, false) : vm->createValue());
}

// One body serves four script functions; by the table below, 1 is minimum, 2 maximum, 3 average
// and 4 sum. Both ends of the time range are required, unlike in the methods of class "DCI", where
// the end may be left out.
template <int function> int F_GetAggregateDCIValue(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   Target target;
   DCIPtr dci;
   int rc = TargetAndItem(argv, 3, vm, &target, &dci);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   return Answer(result, (dci != nullptr) ? GetAggregateValueForScript(vm, *dci, function, static_cast<time_t>(argv[2]->getValueAsInt64()),
                                                                      static_cast<time_t>(argv[3]->getValueAsInt64()))
                                          : vm->createValue());
}

int F_GetDCIObject(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   Target target;
   DCIPtr dci;
   int rc = TargetAndItem(argv, 1, vm, &target, &dci);
   return (rc != OVSL_ERR_SUCCESS) ? rc : Answer(result, ObjectOrNull(dci, vm));
}

// The flag picks the raw or the transformed value at compile time. A missing item gives null, the
// same as in F_GetDCIObject.
template <bool raw> int F_GetDCIValue(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   Target target;
   DCIPtr dci;
   int rc = TargetAndItem(argv, 1, vm, &target, &dci);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   return Answer(result, (dci != nullptr) ? GetDCIValueForScript(vm, *dci, raw) : vm->createValue());
}

// (target, DCI id, from [, to [, raw [, tier [, aggregation]]]])
template <bool withTimestamps> int F_GetDCIValues(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if ((argc < 3) || (argc > 7))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isObject())
      return OVSL_ERR_NOT_OBJECT;
   if (!AllIntegers(argv, 1, (argc > 3) ? 4 : 3))
      return OVSL_ERR_NOT_INTEGER;
   // Tier and aggregation must be text if given. Argument 4, the raw flag, has no type check and
   // is taken by its truth value.
   if (((argc > 5) && !IsText(argv[5])) || ((argc > 6) && !IsText(argv[6])))
      return OVSL_ERR_NOT_STRING;
   Target target;
   int rc = TargetArgument(argv[0], &target);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   bool raw = (argc > 4) && argv[4]->isTrue();
   // A name left out gives 0, an unknown one a negative number, which the test below turns into an
   // error.
   int tier = (argc > 5) ? DciTierFromName(argv[5]->getValueAsCString()) : 0;
   int aggregation = (argc > 6) ? DciAggregationFromName(argv[6]->getValueAsCString()) : 0;
   // The names are judged before the item is looked up, so a wrong name is an error even where a
   // missing item would have given null.
   if ((tier < 0) || (aggregation < 0) || (aggregation == static_cast<int>(DciAggregationFunction::MIN_MAX)))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   DCIPtr dci = ItemOf(target, argv[1], vm);
   if (dci == nullptr)
      return ReturnNull(vm, result);
   time_t to = (argc > 3) ? static_cast<time_t>(argv[3]->getValueAsInt64()) : time(nullptr);
   return Answer(result, ReadDCIDataForScript(vm, *dci, *target, static_cast<time_t>(argv[2]->getValueAsInt64()), to, raw, tier, aggregation,
                                              withTimestamps));
}

// Instance(name: ..., displayName: ..., object: ...): unnamed and other
// arguments are passed over.
int F_Instance(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if ((argc < 1) || (argc > 4))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   // A pointer still null after the loop means the argument was not given and becomes a script
   // null in the record.
   OVSL_Value *name = nullptr;
   OVSL_Value *displayName = nullptr;
   OVSL_Value *object = nullptr;
   for (int i = 0; i < argc; i++)
   {
      // An argument passed by position has no name. Instance("x") is therefore accepted and gives
      // true, null, null, null.
      const char *argumentName = argv[i]->getName();
      if (argumentName == nullptr)
         continue;
      if (!strcmp(argumentName, "name") || !strcmp(argumentName, "displayName"))
      {
         // If a name is given twice, the later argument replaces the earlier one.
         if (!IsText(argv[i]))
            return OVSL_ERR_NOT_STRING;
         (!strcmp(argumentName, "name") ? name : displayName) = argv[i];
      }
      else if (!strcmp(argumentName, "object"))
      {
         if (!argv[i]->isObject(L"NetObj"))
            return OVSL_ERR_NOT_OBJECT;
         object = argv[i];
      }
   }
   // The order of the slots is fixed: the accepted flag, the name, the display name and the
   // object. Slots without an argument hold null, so the record has four entries whatever was
   // given.
   auto record = new OVSL_Array(vm);
   record->set(0, vm->createValue(true));
   record->set(1, (name != nullptr) ? vm->createValue(name->getValueAsCString()) : vm->createValue());
   record->set(2, (displayName != nullptr) ? vm->createValue(displayName->getValueAsCString()) : vm->createValue());
   record->set(3, (object != nullptr) ? OVSL_NetObjClass::objectOf(object->getValueAsObject())->createOVSLObject(vm) : vm->createValue());
   return Answer(result, vm->createValue(record));
}

// (target, DCI id, value [, timestamp in ms]): a timestamp equal to the
// item's last one would replace that value, so the current time is taken
// a millisecond later instead.
int F_PushDCIData(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if ((argc < 3) || (argc > 4))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isObject())
      return OVSL_ERR_NOT_OBJECT;
   if (!argv[1]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   if (!IsText(argv[2]))
      return OVSL_ERR_NOT_STRING;
   if ((argc == 4) && !argv[3]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   Target target;
   int rc = TargetArgument(argv[0], &target);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   // The right on the target is asked before the item is looked up, so without it the script gets
   // the same refusal whether or not the item exists.
   if (!IsAllowed(vm, OBJECT_ACCESS_PUSH_DATA, *target))
      return Refuse(vm, result);
   DCIPtr dci = ItemOf(target, argv[1], vm);
   if (!IsPushable(dci))
      return Refuse(vm, result);
   bool explicitTime = (argc == 4);
   int64_t ms = explicitTime ? argv[3]->getValueAsInt64() : GetCurrentTimeMs();
   // Only an equal timestamp is replaced. If the last value is stamped 5000, a given 5000 becomes
   // the current time, while 4999 goes on unchanged. The pause lets the millisecond clock move
   // past a stamp that was taken just now.
   if (ms == dci->getLastValueTimestamp())
   {
      ThreadSleepMs(1);
      ms = GetCurrentTimeMs();
   }
   if (!target->processNewDCValue(dci, Timestamp::fromMilliseconds(ms), argv[2]->getValueAsCString(), nullptr, explicitTime))
      return Refuse(vm, result);
   // Reached only when the value was accepted, so a refused push leaves the last poll time alone.
   dci->raiseLastPollTime(ms);
   return Answer(result, vm->createValue(true));
}

// clang-format off
const OVSL_ExtFunction s_dciFunctions[] = {
   {"CreateDCI", F_CreateDCI, 7, true},
   {"DetectAnomalies", F_DetectAnomalies, OVSL_ANY_ARGUMENT_COUNT, true},
   {"FindAllDCIs", F_FindAllDCIs, OVSL_ANY_ARGUMENT_COUNT, false},
   {"FindDCIById", F_FindDCIById, OVSL_ANY_ARGUMENT_COUNT, false},
   {"FindDCIByName", F_FindDCIBy<&DataCollectionOwner::getDCObjectByName>, 2, true},
   {"FindDCIByDescription", F_FindDCIBy<&DataCollectionOwner::getDCObjectByDescription>, 2, true},
   {"FindDCIByTag", F_FindDCIBy<&DataCollectionOwner::getDCObjectByTag>, 2, true},
   {"FindDCIByTagPattern", F_FindDCIBy<&DataCollectionOwner::getDCObjectByTagPattern>, 2, true},
   {"GetAvgDCIValue", F_GetAggregateDCIValue<3>, 4, true},
   {"GetDCIObject", F_GetDCIObject, 2, true},
   {"GetDCIRawValue", F_GetDCIValue<true>, 2, true},
   {"GetDCIValue", F_GetDCIValue<false>, 2, true},
   {"GetDCIValues", F_GetDCIValues<false>, OVSL_ANY_ARGUMENT_COUNT, true},
   {"GetDCIValuesEx", F_GetDCIValues<true>, OVSL_ANY_ARGUMENT_COUNT, true},
   {"GetDCIValueByDescription", F_GetDCIValueBy<&DataCollectionOwner::getDCObjectByDescription>, 2, true},
   {"GetDCIValueByName", F_GetDCIValueBy<&DataCollectionOwner::getDCObjectByName>, 2, true},
   {"GetDCIValueByTag", F_GetDCIValueBy<&DataCollectionOwner::getDCObjectByTag>, 2, true},
   {"GetDCIValueByTagPattern", F_GetDCIValueBy<&DataCollectionOwner::getDCObjectByTagPattern>, 2, true},
   {"GetMaxDCIValue", F_GetAggregateDCIValue<2>, 4, true},
   {"GetMinDCIValue", F_GetAggregateDCIValue<1>, 4, true},
   {"GetSumDCIValue", F_GetAggregateDCIValue<4>, 4, true},
   {"Instance", F_Instance, OVSL_ANY_ARGUMENT_COUNT, true},
   {"PushDCIData", F_PushDCIData, OVSL_ANY_ARGUMENT_COUNT, true},
};
// clang-format on
} // namespace

// The count is taken from the table itself, so a new function needs no more than its row. The
// table is static and stays owned here.
const OVSL_ExtFunction *DCIScriptFunctions(size_t *count)
{
   *count = sizeof(s_dciFunctions) / sizeof(s_dciFunctions[0]);
   return s_dciFunctions;
}

std::unique_ptr<SharedObjectArray<NetObj>> GetAccessibleDataCollectionTargets(OVSL_VM *vm, NetObj *context)
{
   auto targets = std::make_unique<SharedObjectArray<NetObj>>();
   // With trust checking on and no context object there is nothing to test trust against, so the
   // answer is an empty list, not null.
   if ((context == nullptr) && IsServerFlagSet(AF_CHECK_TRUSTED_OBJECTS))
      return targets;
   uint32_t contextId = (context != nullptr) ? context->getId() : 0;
   // A context id of 0 turns the trust test off. Otherwise a candidate must trust the context
   // object, even when the server flag is not set.
   std::unique_ptr<SharedObjectArray<NetObj>> candidates = g_idxObjectById.getObjects(
       [contextId](NetObj *object) { return object->isDataCollectionTarget() && ((contextId == 0) || object->isTrustedObject(contextId)); });
   for (int i = 0; i < candidates->size(); i++)
   {
      std::shared_ptr<NetObj> object = candidates->getShared(i);
      // An object the script may not read is left out and logged at debug level; the caller gets a
      // shorter list and no error.
      if (vm->validateAccess(0, OBJECT_ACCESS_READ, object.get()))
         targets->add(object);
      else
         ovlog_debug_tag(L"ovsl.security", 7, L"OVSL access validation failed (subsystem=%d requiredAccess=%016llX)", 0,
                         static_cast<unsigned long long>(OBJECT_ACCESS_READ));
   }
   return targets;
}
