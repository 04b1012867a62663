// The provider's one operation, handing the records to the computation.
#include "kpicalc-provider.h"

#include "kpi-computation.h"

void KpiCalcProvider::compute(const void *input, void *output)
{
   ComputeFacilityDay(*static_cast<const FacilityDayInput *>(input), static_cast<FacilityDayResult *>(output));
}
