// Anomaly detection over stored history. The detector and its history
// reads are not built yet: without them no value is anomalous.
#include "ovcore-dc-services.h"

bool IsAnomalousValue(const NetObj &, const DCObject &, double, double, int, int, int)
{
   return false;
}
