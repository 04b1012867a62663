// The server-wide defaults of status calculation and propagation, read from the configuration at
// start-up, a value that is not a whole number giving the built-in default.
#include "ovcore-kernel-configvars.h"
#include "ovcore-objects-status.h"
#include "status-algorithms.h"

#include <cwchar>

static int s_defaultCalculationAlgorithm = CALC_MOST_CRITICAL;
static int s_defaultPropagationAlgorithm = PROPAGATE_UNCHANGED;
static int s_defaultFixedStatus = STATUS_NORMAL;
static int s_defaultShift = 0;
static int32_t s_defaultTranslation[4] = {STATUS_WARNING, STATUS_WARNING, STATUS_WARNING, STATUS_WARNING};
static int s_defaultSingleThreshold = 75;
static int32_t s_defaultThresholds[4] = {50, 50, 50, 50};

// A value that is not a whole number gives the default: read as 0 it would
// turn the propagation algorithm into "unknown" for every object.
static int ReadSetting(const wchar_t *name, int defaultValue)
{
   wchar_t text[64];
   if (!ConfigReadStr(name, text, 64, nullptr))
      return defaultValue;
   wchar_t *end;
   long value = wcstol(text, &end, 0);
   return ((end != text) && (*end == 0)) ? static_cast<int>(value) : defaultValue;
}

void LoadStatusCalculationDefaults()
{
   s_defaultCalculationAlgorithm = ReadSetting(L"Objects.StatusCalculation.CalculationAlgorithm", CALC_MOST_CRITICAL);
   s_defaultPropagationAlgorithm = ReadSetting(L"Objects.StatusCalculation.PropagationAlgorithm", PROPAGATE_UNCHANGED);
   s_defaultFixedStatus = ReadSetting(L"Objects.StatusCalculation.FixedStatusValue", STATUS_NORMAL);
   s_defaultShift = ReadSetting(L"Objects.StatusCalculation.Shift", 0);
   ConfigReadByteArray(L"Objects.StatusCalculation.Translation", s_defaultTranslation, 4, STATUS_WARNING);
   s_defaultSingleThreshold = ReadSetting(L"Objects.StatusCalculation.SingleThreshold", 75);
   ConfigReadByteArray(L"Objects.StatusCalculation.Thresholds", s_defaultThresholds, 4, 50);
}

int GetDefaultStatusCalculation(int *singleThreshold, int **thresholds)
{
   *singleThreshold = s_defaultSingleThreshold;
   *thresholds = s_defaultThresholds;
   return s_defaultCalculationAlgorithm;
}

int GetDefaultPropagatedStatus(int status)
{
   return PropagateStatus(status, s_defaultPropagationAlgorithm, s_defaultFixedStatus, s_defaultShift, s_defaultTranslation);
}
