// Small builders for the KPI tests: a day in seconds, samples at given times
// of that day, and bindings that give a known accepted or refused quantity.
#pragma once

#include <kpi-computation.h>

#include <cmath>
#include <vector>

constexpr int64_t DAY = 1767225600; // 2026-01-01 00:00 UTC
constexpr int64_t HOUR = 3600;
constexpr int64_t DAY_END = DAY + 24 * HOUR;

inline DciSample At(int64_t seconds, double value, uint16_t status = 0)
{
   return DciSample{seconds * 1000, value, status};
}

inline DciBinding Binding(uint32_t dciId, DciKind kind, std::vector<DciSample> samples, int32_t nominalInterval = 900, int16_t component = 0)
{
   return DciBinding{component, 0, static_cast<uint16_t>(kind), 1.0, nominalInterval, 0, dciId, std::move(samples)};
}

// Every fifteen minutes from one time to another, inclusive, at one value.
inline std::vector<DciSample> Every15Minutes(int64_t from, int64_t to, double value)
{
   std::vector<DciSample> samples;
   for (int64_t t = from; t <= to; t += 900)
      samples.push_back(At(t, value));
   return samples;
}

// A counter over the whole day: accepted, its quantity the increase.
inline DciBinding AcceptedDci(uint32_t dciId, int16_t component, double quantity)
{
   return Binding(dciId, DciKind::Counter, {At(DAY, 0), At(DAY_END, quantity)}, 900, component);
}

// A counter of one sample: refused.
inline DciBinding RefusedDci(uint32_t dciId, int16_t component)
{
   return Binding(dciId, DciKind::Counter, {At(DAY, 0)}, 900, component);
}

inline std::vector<int> Reasons(const std::vector<KpiDiagnostic> &notes)
{
   std::vector<int> reasons;
   for (const KpiDiagnostic &n : notes)
      reasons.push_back(n.reason);
   return reasons;
}
