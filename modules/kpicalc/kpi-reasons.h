// The coded reasons behind every refusal, estimate and discarded sample of a
// KPI computation. The numbers are stored by callers with the results, so
// they never change.
#pragma once

#include <cstdint>

enum KpiReason : int16_t
{
   // notes on one DCI
   KPI_DUPLICATE_TIMESTAMP = 1,
   KPI_TOO_FEW_SAMPLES = 2,
   KPI_NON_MEASURED_SAMPLE = 3,
   KPI_NEGATIVE_VALUE = 4,
   KPI_GAP_NOT_BRIDGED = 5,
   KPI_COUNTER_DECREASE = 6,
   KPI_IMPLAUSIBLE_INCREMENT = 7,
   KPI_UNRESOLVED_BOUNDARY = 8,
   KPI_INTERVAL_WITHOUT_START = 9,
   KPI_INTERVAL_AFTER_GAP = 10,
   KPI_UNCOVERED_TIME = 11,
   KPI_INSUFFICIENT_COVERAGE = 12,
   // notes on a component; 110 and 111 inform, the others come with a refusal
   KPI_PROFILE_INVALID = 101,
   KPI_SLOT_ABSENT = 102,
   KPI_SLOT_LEVEL_AMBIGUOUS = 103,
   KPI_BINDING_COUNT_MISMATCH = 104,
   KPI_INPUT_REFUSED = 105,
   KPI_SUBSET_UNRESOLVED = 106,
   KPI_NEGATIVE_RESULT = 107,
   KPI_NO_VALID_PROXY = 108,
   KPI_DEDUCTION_WITHOUT_MEASUREMENT = 109,
   KPI_PROXY_IGNORED_STATE = 110,
   KPI_PROXY_USED = 111,
   // a period that ends where or before it starts has no length to divide by
   KPI_PERIOD_INVALID = 112,
};

// The reason's name for log lines; "UNKNOWN" for any other code.
const wchar_t *KpiReasonName(int reason);
