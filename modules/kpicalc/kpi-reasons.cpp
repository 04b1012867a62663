// Names of the KPI reason codes, as log lines print them.
#include "kpi-reasons.h"

// Turns a numeric reason code into a fixed wide string through a single switch; the names are
// literals, so the pointer stays valid for the whole program and must not be freed.
const wchar_t *KpiReasonName(int reason)
{
   // Switching on a plain int lets a stored int16_t code be passed without a cast. An enumerator
   // added to KpiReason needs a case here too, or its log lines print UNKNOWN.
   switch (reason)
   {
      case KPI_DUPLICATE_TIMESTAMP:
         return L"DUPLICATE_TIMESTAMP";
      case KPI_TOO_FEW_SAMPLES:
         return L"TOO_FEW_SAMPLES";
      case KPI_NON_MEASURED_SAMPLE:
         return L"NON_MEASURED_SAMPLE";
      case KPI_NEGATIVE_VALUE:
         return L"NEGATIVE_VALUE";
      case KPI_GAP_NOT_BRIDGED:
         return L"GAP_NOT_BRIDGED";
      case KPI_COUNTER_DECREASE:
         return L"COUNTER_DECREASE";
      case KPI_IMPLAUSIBLE_INCREMENT:
         return L"IMPLAUSIBLE_INCREMENT";
      case KPI_UNRESOLVED_BOUNDARY:
         return L"UNRESOLVED_BOUNDARY";
      case KPI_INTERVAL_WITHOUT_START:
         return L"INTERVAL_WITHOUT_START";
      case KPI_INTERVAL_AFTER_GAP:
         return L"INTERVAL_AFTER_GAP";
      case KPI_UNCOVERED_TIME:
         return L"UNCOVERED_TIME";
      case KPI_INSUFFICIENT_COVERAGE:
         return L"INSUFFICIENT_COVERAGE";
      case KPI_PROFILE_INVALID:
         return L"PROFILE_INVALID";
      case KPI_SLOT_ABSENT:
         return L"SLOT_ABSENT";
      case KPI_SLOT_LEVEL_AMBIGUOUS:
         return L"SLOT_LEVEL_AMBIGUOUS";
      case KPI_BINDING_COUNT_MISMATCH:
         return L"BINDING_COUNT_MISMATCH";
      case KPI_INPUT_REFUSED:
         return L"INPUT_REFUSED";
      case KPI_SUBSET_UNRESOLVED:
         return L"SUBSET_UNRESOLVED";
      case KPI_NEGATIVE_RESULT:
         return L"NEGATIVE_RESULT";
      case KPI_NO_VALID_PROXY:
         return L"NO_VALID_PROXY";
      case KPI_DEDUCTION_WITHOUT_MEASUREMENT:
         return L"DEDUCTION_WITHOUT_MEASUREMENT";
      case KPI_PROXY_IGNORED_STATE:
         return L"PROXY_IGNORED_STATE";
      case KPI_PROXY_USED:
         return L"PROXY_USED";
      // The component tests look for this exact text in a refusal's log line, so changing it
      // breaks them.
      case KPI_PERIOD_INVALID:
         return L"PERIOD_INVALID";
      // Takes in 0, the unused numbers between 12 and 101, and negative codes, so the result is
      // never null.
      default:
         return L"UNKNOWN";
   }
}
