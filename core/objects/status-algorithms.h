// The status algorithms on plain values, shared by the calculation of an
// object's status and by its explanation so that both always agree.
#pragma once

#include <cstdint>

// status as a parent sees it through a propagation algorithm from
// PROPAGATE_UNCHANGED to PROPAGATE_TRANSLATED; any other algorithm
// propagates STATUS_UNKNOWN. Only warning to critical are transformed.
int PropagateStatus(int status, int algorithm, int fixedStatus, int shift, const int32_t *translation);

// An object's propagation settings.
struct StatusPropagation
{
   int algorithm;
   int fixedStatus;
   int shift;
   int32_t translation[4];

   // PROPAGATE_DEFAULT follows the system-wide settings.
   int apply(int status) const;
};

// The calculation algorithm in effect with its four thresholds (warning,
// minor, major, critical); the single threshold algorithm is the multiple
// thresholds algorithm with four equal thresholds.
struct StatusCalculation
{
   int algorithm;
   int thresholds[4];

   StatusCalculation(int algorithm, int singleThreshold, const int32_t *thresholds);
   bool usesThresholds() const;
};

// The propagated statuses of an object's children, as the algorithms count
// them.
class ChildStatusCounts
{
 public:
   void add(int propagatedStatus);

   // Children propagating at most critical, negative values included.
   int counted() const { return m_counted; }
   // Counted children propagating at least that severity (1 to 4).
   int atLeast(int severity) const { return m_atLeast[severity]; }
   int percentageAtLeast(int severity) const { return m_atLeast[severity] * 100 / m_counted; }
   // STATUS_UNKNOWN when no child propagates normal to critical.
   int mostCritical() const;

 private:
   int m_counted = 0;
   int m_atLeast[5] = {};
   int m_mostCritical = -1;
};

int StatusFromChildren(const StatusCalculation &calculation, const ChildStatusCounts &children);

// status with a contribution (an alarm severity, a class's or a module's
// status) merged in: STATUS_UNKNOWN contributes nothing, an unknown status
// takes the contribution, otherwise the more severe of the two wins.
int MergeStatus(int status, int contribution);

// Which of the three sources decides an object's status: "children",
// "alarms" or "additional".
const char *DecidingStatusFactor(int statusFromChildren, int alarmSeverity, int additionalStatus);

// The status names of explanations: "Normal" to "Unmanaged", "Unknown" for
// every other value.
const wchar_t *StatusExplanationText(int status);
