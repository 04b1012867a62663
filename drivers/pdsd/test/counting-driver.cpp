// A storage driver for the server's tests that counts the item and table
// values it receives and reports the counts as its metrics "ItemValues" and
// "TableValues". TEST_PDSD_NAME names it; TEST_PDSD_API_VERSION,
// TEST_PDSD_NO_FACTORY and TEST_PDSD_REFUSE_INIT build the faulty variants.
#include <ovcore-dc-services-storage-driver.h>

#include <atomic>
#include <cwchar>

#ifndef TEST_PDSD_API_VERSION
#define TEST_PDSD_API_VERSION PDSDRV_API_VERSION
#endif

namespace
{
class CountingDriver : public PerfDataStorageDriver
{
   std::atomic<int> m_itemValues{0};
   std::atomic<int> m_tableValues{0};

 public:
   const wchar_t *getName() override { return TEST_PDSD_NAME; }

#ifdef TEST_PDSD_REFUSE_INIT
   bool init(Config *) override
   {
      return false;
   }
#endif

   bool saveDCItemValue(DCItem *, Timestamp, Timestamp, const wchar_t *) override
   {
      m_itemValues++;
      return true;
   }

   bool saveDCTableValue(DCTable *, Timestamp, Table *) override
   {
      m_tableValues++;
      return true;
   }

   int getInternalMetric(const wchar_t *metric, wchar_t *value) override
   {
      if (wcscmp(metric, L"ItemValues") == 0)
         swprintf(value, PDSDRV_METRIC_VALUE_SIZE, L"%d", m_itemValues.load());
      else if (wcscmp(metric, L"TableValues") == 0)
         swprintf(value, PDSDRV_METRIC_VALUE_SIZE, L"%d", m_tableValues.load());
      else
         return PerfDataStorageDriver::getInternalMetric(metric, value);
      return 0;
   }
};
} // namespace

PDSDRV_EXPORT const int32_t pdsdrvAPIVersion = TEST_PDSD_API_VERSION;
PDSDRV_EXPORT const wchar_t *pdsdrvName = TEST_PDSD_NAME;

#ifndef TEST_PDSD_NO_FACTORY
PDSDRV_EXPORT PerfDataStorageDriver *pdsdrvCreateInstance()
{
   return new CountingDriver();
}
#endif
