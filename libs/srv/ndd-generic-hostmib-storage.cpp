// Metrics of one storage entry of HOST-RESOURCES-MIB: free, used and total bytes and their
// percentages, by metric name.
#include <ovsrv-hostmib.h>

#include <ovtext.h>

#include <cwchar>

namespace
{
// A device may report more used than total units; nothing is then free.
uint64_t FreeUnits(const HostMibStorageEntry &e)
{
   return (e.size > e.used) ? e.size - e.used : 0;
}

double Percentage(uint64_t units, uint32_t size)
{
   return (size > 0) ? static_cast<double>(units) * 100.0 / size : 0.0;
}

void PrintBytes(uint64_t units, uint32_t unitSize, wchar_t *buffer, size_t size)
{
   swprintf(buffer, size, L"%llu", static_cast<unsigned long long>(units * unitSize));
}

void PrintPercentage(double value, wchar_t *buffer, size_t size)
{
   swprintf(buffer, size, L"%f", value);
}
} // namespace

void HostMibStorageEntry::getFree(wchar_t *buffer, size_t size) const
{
   PrintBytes(FreeUnits(*this), unitSize, buffer, size);
}

void HostMibStorageEntry::getFreePerc(wchar_t *buffer, size_t size) const
{
   PrintPercentage(Percentage(FreeUnits(*this), this->size), buffer, size);
}

void HostMibStorageEntry::getTotal(wchar_t *buffer, size_t size) const
{
   PrintBytes(this->size, unitSize, buffer, size);
}

void HostMibStorageEntry::getUsed(wchar_t *buffer, size_t size) const
{
   PrintBytes(used, unitSize, buffer, size);
}

void HostMibStorageEntry::getUsedPerc(wchar_t *buffer, size_t size) const
{
   PrintPercentage(Percentage(used, this->size), buffer, size);
}

bool HostMibStorageEntry::getMetric(const wchar_t *metric, wchar_t *buffer, size_t size) const
{
   static const struct
   {
      const wchar_t *name;
      void (HostMibStorageEntry::*print)(wchar_t *, size_t) const;
   } METRICS[] = {{L"Free", &HostMibStorageEntry::getFree},
                  {L"FreePerc", &HostMibStorageEntry::getFreePerc},
                  {L"Total", &HostMibStorageEntry::getTotal},
                  {L"Used", &HostMibStorageEntry::getUsed},
                  {L"UsedPerc", &HostMibStorageEntry::getUsedPerc}};
   for (const auto &m : METRICS)
   {
      if (ov_wcsicmp(metric, m.name) == 0)
      {
         (this->*m.print)(buffer, size);
         return true;
      }
   }
   return false;
}
