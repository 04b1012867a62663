#include "ovcore-configvars.h"
#include "ovcore-object-status.h"
#include "status-algorithms.h"

static int s_defaultCalculationAlgorithm = CALC_MOST_CRITICAL;
static int s_defaultPropagationAlgorithm = PROPAGATE_UNCHANGED;
static int s_defaultFixedStatus = STATUS_NORMAL;
static int s_defaultShift = 0;
static int32_t s_defaultTranslation[4] = {STATUS_WARNING, STATUS_WARNING, STATUS_WARNING, STATUS_WARNING};
static int s_defaultSingleThreshold = 75;
static int32_t s_defaultThresholds[4] = {50, 50, 50, 50};

void LoadStatusCalculationDefaults()
{
   s_defaultCalculationAlgorithm = ConfigReadInt(L"Objects.StatusCalculation.CalculationAlgorithm", CALC_MOST_CRITICAL);
   s_defaultPropagationAlgorithm = ConfigReadInt(L"Objects.StatusCalculation.PropagationAlgorithm", PROPAGATE_UNCHANGED);
   s_defaultFixedStatus = ConfigReadInt(L"Objects.StatusCalculation.FixedStatusValue", STATUS_NORMAL);
   s_defaultShift = ConfigReadInt(L"Objects.StatusCalculation.Shift", 0);
   ConfigReadByteArray(L"Objects.StatusCalculation.Translation", s_defaultTranslation, 4, STATUS_WARNING);
   s_defaultSingleThreshold = ConfigReadInt(L"Objects.StatusCalculation.SingleThreshold", 75);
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
