// The anomaly profile of an item, built by the AI assistant's profile
// generator, which is not built yet: asking for a profile only says so.
#include "ovcore-dc-services-script.h"

#include <ovlog.h>

void GenerateAnomalyProfile(const DataCollectionTarget &, const DCItem &)
{
   ovlog_debug_tag(L"ai.anomaly", 5, L"GenerateAnomalyProfile: no anomaly profile builder is available");
}
