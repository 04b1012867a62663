// The records a caller hands the "kpicalc" provider for one facility and one
// day, and the result it gets back. The provider reads only these fields; a
// caller that keeps descriptive fields of its own wraps these records.
//
// Ownership: the input belongs to the caller and is only read; the result
// belongs to the caller and is overwritten whole by each computation.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct DciSample
{
   int64_t timestamp; // milliseconds since the epoch
   double value;
   uint16_t status; // 0 measured, anything else not measured
};

enum class DciKind : uint16_t
{
   Rate = 0,     // instantaneous rates, integrated over time
   Counter = 1,  // a cumulative counter, differenced
   Interval = 2, // this and above: the quantity of the interval ending at the sample
};

struct DciBinding
{
   int16_t component; // 0 to 7
   int16_t excluded;  // non-zero: the binding is ignored entirely
   uint16_t kind;     // DciKind
   double multiplier;
   int32_t nominalInterval; // seconds; 0 or less derives it from the samples
   int32_t ratedPower;      // watts; 0 or less disables the plausibility test
   uint32_t dciId;
   std::vector<DciSample> samples; // any order
};

enum class ComponentMethod : uint16_t
{
   Measured = 0,
   Proxy = 1,
   Absent = 2,
   Zero = 3,
   Ambiguous = 4,
};

// The level code that keeps a component to its own DCIs.
constexpr int32_t KPI_LEVEL_WITHOUT_SUBCOMPONENTS = 42;

struct ComponentProfile
{
   int16_t component;
   uint16_t method; // ComponentMethod
   int32_t expectedBindings;
   int32_t levelCode;
   int32_t reserved;
   uint16_t shareClass; // 0 to 3; 4 or more counts as 0
};

struct ProxyEntry
{
   uint32_t proxyId;
   int16_t component;
   char proxyKind;    // 'A' additive, 'D' deduction
   double dailyValue; // the quantity of a full day of 86400 seconds
};

struct FacilityDayInput
{
   uint32_t facilityId; // for log lines only
   int64_t dayStart;    // seconds since the epoch
   int64_t dayEnd;
   std::vector<DciBinding> bindings;
   std::vector<ComponentProfile> profiles;
   std::vector<ProxyEntry> proxies;
};

enum KpiComponentStatus : int16_t
{
   KPI_STATUS_MEASURED = 0,
   KPI_STATUS_ESTIMATED = 1,
   KPI_STATUS_REFUSED = 4,
};

struct ComponentResult
{
   double value; // NaN when refused
   int16_t status; // KpiComponentStatus
   bool zero;
   double reserved1;
   double reserved2;
   double coverage; // 0 to 1
   int32_t reserved3;
};

struct KpiDiagnostic
{
   int16_t component; // -1 for a note on one DCI
   uint32_t dciId;    // 0 for a note on a component
   int16_t reason;    // KpiReason
   int64_t from;      // seconds, or 0
   int64_t to;
   double value; // NaN when the reason carries no number
};

constexpr int KPI_COMPONENT_COUNT = 8;
constexpr int KPI_SHARE_CLASS_COUNT = 4;

struct FacilityDayResult
{
   std::array<ComponentResult, KPI_COMPONENT_COUNT> components;
   int16_t shareClass; // component 0's; -1 when it was refused
   std::array<double, KPI_SHARE_CLASS_COUNT> shares;
   std::vector<KpiDiagnostic> diagnostics; // DCI notes in DCI order, then each component's
};
