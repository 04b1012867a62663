// Anomaly detection over stored history. The detector and its history
// reads are not built yet: without them no value is anomalous, no value
// scores and no profile is built.
#include "ovcore-dc-services-script.h"
#include "ovcore-dc-services.h"

#include <ovlog.h>

bool IsAnomalousValue(const NetObj &, const DCObject &, double, double, int, int, int)
{
   return false;
}

std::vector<ScoredValue> DetectAnomalies(const std::vector<TimedValue> &, double)
{
   return {};
}

void GenerateAnomalyProfile(const DataCollectionTarget &, const DCItem &)
{
   ovlog_debug_tag(L"ai.anomaly", 5, L"GenerateAnomalyProfile: no anomaly profile builder is available");
}
