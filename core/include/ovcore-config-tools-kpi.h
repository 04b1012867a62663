// KPI computation methods and the providers that implement them. Every
// method (a name and a version) gets a permanent number in kpi_methods; server
// modules register their providers, which are then found by name together
// with their method's number.
//
// Thread-safety: any thread; one lock covers the registration in the
// database and the registry. A found provider stays alive while the caller
// holds it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct MethodDescriptor
{
   std::wstring methodId; // the method's name, also the provider's key
   std::wstring version;
   std::wstring engine; // "kpi" for the methods of providers
   std::wstring displayName;
   char tier;
   double coverageLevel;
};

class ComputationProvider
{
 public:
   virtual ~ComputationProvider() = default;

   // The method's name.
   virtual const wchar_t *getName() = 0;
   virtual const wchar_t *getVersion() = 0;
   virtual const wchar_t *getDisplayName() = 0;
   // The tier number, 0 to 9.
   virtual char getTier() = 0;
   virtual double getCoverageLevel() = 0;
   // The modules' own business; the core calls neither.
   virtual uint32_t getInterval() = 0;
   virtual void compute(const void *input, void *output) = 0;
};

// The method's number: the stored one for its name and version, else the
// next free one, stored now; 0 when the database fails.
uint32_t RegisterComputationMethod(const MethodDescriptor &descriptor);
// Registers the provider's method and the provider under its name; false
// when the method cannot be registered or the name is taken.
bool RegisterComputationProvider(const std::shared_ptr<ComputationProvider> &provider);
// The provider registered under the name (empty when none) and, when found
// and methodNumber is given, its method's number.
std::shared_ptr<ComputationProvider> FindComputationProvider(const wchar_t *name, uint32_t *methodNumber);
