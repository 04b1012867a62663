// The status rule and time zone setters of the script class "NetObj". A status method takes as
// many whole-number parameters as its code needs; an unknown code changes nothing.
#include "netobj-methods.h"

#include "ovcore-objects-access-rights.h"

namespace
{
// The parameter count of each known method code, -1 past the known codes.
constexpr int CALCULATION_PARAMETERS[] = {0, 0, 1, 4};
// The index is the method code: codes 2 and 3 take one parameter, code 4 takes four. No count may
// exceed the four slots in SetStatusRule.
constexpr int PROPAGATION_PARAMETERS[] = {0, 0, 1, 1, 4};

// The -1 for an unknown code is kept apart from 0, a known code without parameters. In the
// calculation table, method 3 gives 4 and method 4 gives -1.
template <size_t N> int ParameterCount(const int (&counts)[N], int method)
{
   return ((method >= 0) && (static_cast<size_t>(method) < N)) ? counts[method] : -1;
}

// Runs apply(method, parameters) when the arguments hold a known method code and its parameters.
template <size_t N, typename Apply>
int SetStatusRule(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm, const int (&counts)[N],
                  const wchar_t *auditText, Apply apply)
{
   NetObj &target = TargetOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_MODIFY, target))
      return Refuse(vm, result);
   if (argc < 1)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isInteger())
      return OVSL_ERR_NOT_INTEGER;
   int method = argv[0]->getValueAsInt32();
   int count = ParameterCount(counts, method);
   // An unknown code returns 0 before the other arguments are looked at, so wrong types among them
   // raise no error.
   if (count < 0)
   {
      *result = vm->createValue(static_cast<int32_t>(0));
      return OVSL_ERR_SUCCESS;
   }
   // The extra one is the code itself: calculation method 3 needs argc of at least 5. Surplus
   // arguments are ignored.
   if (argc < count + 1)
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   // Slots beyond the count stay 0, because both setters are handed all four values whatever the
   // method.
   int parameters[4] = {0, 0, 0, 0};
   for (int i = 0; i < count; i++)
   {
      if (!argv[i + 1]->isInteger())
         return OVSL_ERR_NOT_INTEGER;
      parameters[i] = argv[i + 1]->getValueAsInt32();
   }
   // All parameters have been read by now, so a bad one cannot leave the rule half set.
   apply(target, method, parameters);
   vm->writeAuditLog(SCRIPT_AUDIT_SUBSYSTEM, true, target.getId(), auditText, target.getName(), method);
   *result = vm->createValue(static_cast<int32_t>(1));
   return OVSL_ERR_SUCCESS;
}

int SetStatusCalculation(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return SetStatusRule(object, argc, argv, result, vm, CALCULATION_PARAMETERS, L"Status calculation method of object %ls set to %d by script",
                        [](NetObj &target, int method, const int *p) { target.setStatusCalculation(method, p[0], p[1], p[2], p[3]); });
}

int SetStatusPropagation(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   return SetStatusRule(object, argc, argv, result, vm, PROPAGATION_PARAMETERS, L"Status propagation method of object %ls set to %d by script",
                        [](NetObj &target, int method, const int *p) { target.setStatusPropagation(method, p[0], p[1], p[2], p[3]); });
}

// A snapshot of an object's time zone state, copied into its own members so that later changes do
// not show in it. SetTimeZone takes one before and one after its change and compares them.
struct TimeZoneSetting
{
   String name;
   uint32_t source;
   String rule;

   explicit TimeZoneSetting(const NetObj &object) : source(object.getTimeZoneSourceObjectId())
   {
      SharedString zone = object.getTimeZone();
      // Without a zone the name stays empty, and likewise the rule when the object yields none.
      if (!zone.isNull())
         name = zone.cstr();
      TimeZoneRule parsed;
      if (object.getTimeZoneRule(&parsed))
         rule = String(parsed.getText());
   }

   // The source is compared too, so a change of source counts even when name and rule are equal.
   bool operator==(const TimeZoneSetting &other) const
   {
      return name.equals(other.name) && (source == other.source) && rule.equals(other.rule);
   }
};

// setTimeZone(zone[, rule]): a null or empty zone clears the object's own setting.
int SetTimeZone(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   NetObj &target = TargetOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_MODIFY, target))
      return Refuse(vm, result);
   if ((argc < 1) || (argc > 2))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!IsOptionalText(argv[0]) || ((argc == 2) && !IsOptionalText(argv[1])))
      return OVSL_ERR_NOT_STRING;

   TimeZoneSetting before(target);
   const wchar_t *zone = OptionalTextOf(argv[0]);
   // A rule given with a null or empty zone has its type checked but is otherwise ignored.
   if ((zone == nullptr) || (*zone == 0))
      target.clearTimeZone();
   else if (target.setTimeZone(zone, (argc == 2) ? OptionalTextOf(argv[1]) : nullptr) != 0)
      return Refuse(vm, result);

   TimeZoneSetting after(target);
   // Setting the zone and rule already in force still returns true but leaves no audit record.
   if (!(before == after))
      vm->writeAuditLogWithValues(SCRIPT_AUDIT_SUBSYSTEM, true, target.getId(), before.name.cstr(), after.name.cstr(), 'T',
                                  L"Time zone of object %ls changed by script", target.getName());
   *result = vm->createValue(true);
   return OVSL_ERR_SUCCESS;
}

// All three take a varying number of arguments, so each handler tests argc before it reads argv.
const NetObjMethod s_statusMethods[] = {
    {"setStatusCalculation", SetStatusCalculation, -1},
    {"setStatusPropagation", SetStatusPropagation, -1},
    {"setTimeZone", SetTimeZone, -1},
};
} // namespace

NetObjMethodGroup NetObjStatusMethods()
{
   return GroupOf(s_statusMethods);
}
