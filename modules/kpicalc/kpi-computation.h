// The computation behind the "kpicalc" provider, as pure functions over the
// records of kpicalc-records.h: one DCI's daily quantity, the eight facility
// components built from those, and the whole facility day. Nothing here
// touches the database, the network or the object model, and nothing is kept
// between calls, so calls on different threads do not meet.
#pragma once

#include "kpi-reasons.h"
#include "kpicalc-records.h"

#include <array>
#include <limits>
#include <map>
#include <vector>

// The debug tag of every log line of the computation.
constexpr const wchar_t *KPI_DEBUG_TAG = L"kpi.calc";
// A note's value when its reason carries no number.
constexpr double KPI_NO_VALUE = std::numeric_limits<double>::quiet_NaN();

// The quantity of one DCI over the period, and whether it may be used.
struct DciDayResult
{
   double value = 0;    // also set when the result is not accepted
   double coverage = 0; // covered seconds over the period length
   bool accepted = false;
};

// The coverage a result needs to be accepted: the whole period, give or take
// rounding.
constexpr double KPI_ACCEPTANCE_THRESHOLD = 0.999999999;

// Turns the binding's samples into its quantity over [dayStart, dayEnd],
// which the caller has checked to have a length. Every sample or interval
// that cannot be used adds a note for the binding's DCI.
DciDayResult ComputeDciDayQuantity(const DciBinding &binding, int64_t dayStart, int64_t dayEnd, std::vector<KpiDiagnostic> *notes);

// One component while its day is computed.
struct ComponentSlot
{
   bool evaluated = false;
   ComponentResult result{0, KPI_STATUS_MEASURED, false, 0, 0, 1, 0};
   int16_t shareClass = 0;
   std::array<double, KPI_SHARE_CLASS_COUNT> shares{};
   std::vector<KpiDiagnostic> notes;
};

// The working state of one facility day, built from the input and dropped
// with it.
struct FacilityDayContext
{
   explicit FacilityDayContext(const FacilityDayInput &dayInput);

   const FacilityDayInput &input;
   std::vector<const DciBinding *> bindings; // the active ones, by dciId
   std::vector<const ProxyEntry *> proxies;  // by proxyId
   double periodLength;
   std::map<uint32_t, DciDayResult> dciResults;
   std::array<ComponentSlot, KPI_COMPONENT_COUNT> slots;
   std::vector<KpiDiagnostic> dciNotes;
};

// Refuses component c with the reason: no value, the coverage given, one
// note with the note value, and the log line a refusal has.
void RefuseComponent(FacilityDayContext &context, int c, KpiReason reason, double coverage = 0, double noteValue = KPI_NO_VALUE);

// Evaluates component c, and the sub-components it needs, unless done.
void EvaluateComponent(FacilityDayContext &context, int c);

// The whole day: every DCI, then the components 0 to 7, into the result,
// whose notes are replaced.
void ComputeFacilityDay(const FacilityDayInput &input, FacilityDayResult *result);
