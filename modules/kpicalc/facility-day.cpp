// One facility day from start to end: every active DCI's quantity in DCI
// order, then the components 0 to 7, gathered into the caller's result.
#include "kpi-computation.h"

#include <algorithm>

FacilityDayContext::FacilityDayContext(const FacilityDayInput &dayInput)
    : input(dayInput), periodLength(static_cast<double>(dayInput.dayEnd - dayInput.dayStart))
{
   for (const DciBinding &binding : input.bindings)
      if (binding.excluded == 0)
         bindings.push_back(&binding);
   std::sort(bindings.begin(), bindings.end(), [](const DciBinding *a, const DciBinding *b) { return a->dciId < b->dciId; });
   for (const ProxyEntry &proxy : input.proxies)
      proxies.push_back(&proxy);
   std::sort(proxies.begin(), proxies.end(), [](const ProxyEntry *a, const ProxyEntry *b) { return a->proxyId < b->proxyId; });
}

namespace
{
// Every quantity and coverage divides by the period's length, so a period
// without one refuses each component before anything is divided.
void RefuseEmptyPeriod(FacilityDayContext *context)
{
   for (int c = 0; c < KPI_COMPONENT_COUNT; c++)
      RefuseComponent(*context, c, KPI_PERIOD_INVALID, 0, context->periodLength);
}

void FillResult(const FacilityDayContext &context, FacilityDayResult *result)
{
   result->diagnostics = context.dciNotes;
   for (int c = 0; c < KPI_COMPONENT_COUNT; c++)
      result->components[c] = context.slots[c].result;
   for (const ComponentSlot &slot : context.slots)
      result->diagnostics.insert(result->diagnostics.end(), slot.notes.begin(), slot.notes.end());
   result->shareClass = context.slots[0].shareClass;
   result->shares = context.slots[0].shares;
}
} // namespace

void ComputeFacilityDay(const FacilityDayInput &input, FacilityDayResult *result)
{
   FacilityDayContext context(input);
   if (input.dayEnd <= input.dayStart)
   {
      RefuseEmptyPeriod(&context);
   }
   else
   {
      for (const DciBinding *binding : context.bindings)
         context.dciResults[binding->dciId] = ComputeDciDayQuantity(*binding, input.dayStart, input.dayEnd, &context.dciNotes);
      for (int c = 0; c < KPI_COMPONENT_COUNT; c++)
         EvaluateComponent(context, c);
   }
   FillResult(context, result);
}
