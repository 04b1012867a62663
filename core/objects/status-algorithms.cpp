// The status algorithms: how a status propagates to the parent (unchanged, fixed, shifted or
// translated), the status from the children's (most critical or by thresholds), and the merging.
#include "status-algorithms.h"

#include "ovcore-objects-status.h"

#include <algorithm>

static bool IsProblemSeverity(int status)
{
   return status >= STATUS_WARNING && status <= STATUS_CRITICAL;
}

int PropagateStatus(int status, int algorithm, int fixedStatus, int shift, const int32_t *translation)
{
   if (algorithm < PROPAGATE_UNCHANGED || algorithm > PROPAGATE_TRANSLATED)
      return STATUS_UNKNOWN;
   if (!IsProblemSeverity(status))
      return status;
   switch (algorithm)
   {
      case PROPAGATE_FIXED:
         return fixedStatus;
      case PROPAGATE_RELATIVE:
         return std::clamp(status + shift, STATUS_NORMAL, STATUS_CRITICAL);
      case PROPAGATE_TRANSLATED:
         return translation[status - 1];
      default:
         return status;
   }
}

int StatusPropagation::apply(int status) const
{
   if (algorithm == PROPAGATE_DEFAULT)
      return GetDefaultPropagatedStatus(status);
   return PropagateStatus(status, algorithm, fixedStatus, shift, translation);
}

StatusCalculation::StatusCalculation(int calculationAlgorithm, int singleThreshold, const int32_t *multipleThresholds)
    : algorithm(calculationAlgorithm)
{
   for (int i = 0; i < 4; i++)
      thresholds[i] = (algorithm == CALC_SINGLE_THRESHOLD) ? singleThreshold : multipleThresholds[i];
}

bool StatusCalculation::usesThresholds() const
{
   return algorithm == CALC_SINGLE_THRESHOLD || algorithm == CALC_MULTIPLE_THRESHOLDS;
}

void ChildStatusCounts::add(int propagatedStatus)
{
   if (propagatedStatus > STATUS_CRITICAL)
      return;
   m_counted++;
   for (int severity = STATUS_NORMAL; severity <= propagatedStatus; severity++)
      m_atLeast[severity]++;
   if (propagatedStatus >= STATUS_NORMAL)
      m_mostCritical = std::max(m_mostCritical, propagatedStatus);
}

int ChildStatusCounts::mostCritical() const
{
   return (m_mostCritical >= STATUS_NORMAL) ? m_mostCritical : STATUS_UNKNOWN;
}

static int StatusFromThresholds(const int *thresholds, const ChildStatusCounts &children)
{
   if (children.counted() == 0)
      return STATUS_UNKNOWN;
   for (int severity = STATUS_CRITICAL; severity >= STATUS_WARNING; severity--)
   {
      if (children.percentageAtLeast(severity) >= thresholds[severity - 1])
         return severity;
   }
   return STATUS_NORMAL;
}

int StatusFromChildren(const StatusCalculation &calculation, const ChildStatusCounts &children)
{
   if (calculation.algorithm == CALC_MOST_CRITICAL)
      return children.mostCritical();
   if (calculation.usesThresholds())
      return StatusFromThresholds(calculation.thresholds, children);
   return STATUS_UNKNOWN;
}

int MergeStatus(int status, int contribution)
{
   if (contribution == STATUS_UNKNOWN)
      return status;
   return (status == STATUS_UNKNOWN) ? contribution : std::max(status, contribution);
}

const char *DecidingStatusFactor(int statusFromChildren, int alarmSeverity, int additionalStatus)
{
   const char *factor = "children";
   int status = statusFromChildren;
   if (status != STATUS_CRITICAL && alarmSeverity != STATUS_UNKNOWN && (status == STATUS_UNKNOWN || status < alarmSeverity))
   {
      factor = "alarms";
      status = alarmSeverity;
   }
   if ((status != STATUS_UNKNOWN && status >= additionalStatus) || status == STATUS_CRITICAL || additionalStatus == STATUS_UNKNOWN)
      return factor;
   return "additional";
}

const wchar_t *StatusExplanationText(int status)
{
   return (status >= STATUS_NORMAL && status <= STATUS_UNMANAGED) ? GetStatusAsText(status, false) : L"Unknown";
}
