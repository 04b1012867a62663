// The "kpicalc" computation provider: the server's face of the direct KPI
// computation. It holds no data; each compute call works on the records it
// is handed (kpicalc-records.h) and keeps nothing.
#pragma once

#include <ovcore-config-tools-kpi.h>

class KpiCalcProvider : public ComputationProvider
{
 public:
   const wchar_t *getName() override { return L"kpicalc"; }
   const wchar_t *getVersion() override { return L"1.0"; }
   const wchar_t *getDisplayName() override { return L"Direct computation"; }
   char getTier() override { return 0; }
   double getCoverageLevel() override { return 0.0; }
   uint32_t getInterval() override { return 3600; }
   // input is a FacilityDayInput, output a FacilityDayResult.
   void compute(const void *input, void *output) override;
};
