// Performance-data storage drivers: which entries of the configuration list
// load which driver file, the faulty files refused and unloaded, the limit of
// eight counted with the drivers modules register, the fan-out of values to
// every driver and the drivers' metrics by name.
#include "log-capture.h"

#include "ovcore-dc-services-storage-driver.h"
#include "ovcore-dc-services-storage-metrics.h"
#include "ovcore-dc-services.h"
#include "ovcore-kernel-config.h"

#include <ovsrvflags.h>
#include <ovstring.h>
#include <ovtable.h>
#include <ovtext.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{
// Loads small driver libraries from the test folder through g_perfDataStorageDriverList and
// watches the outcome in captured log lines, the server flag and the metric lookup. The registry,
// the list and the flag belong to the process, so the fixture clears the registry before and after
// each test. Tests call load() with a list, one entry per line, or register a ModuleDriver
// directly, then look at errors() or Metric(). The result codes they expect are 0 for a value, 2
// for a metric the driver does not know and 4 for an unknown driver.
const std::string s_driverFolder = PDSD_TEST_ROOT "/pdsdrv/";

bool IsLibraryLoaded(const char *file)
{
   // RTLD_NOLOAD yields a handle only if the library is already in the process and never loads it.
   // Such a handle counts as one more reference, which dlclose gives back; otherwise the check
   // itself would keep the library loaded.
   void *handle = dlopen((s_driverFolder + file).c_str(), RTLD_NOW | RTLD_NOLOAD);
   if (handle != nullptr)
      dlclose(handle);
   return handle != nullptr;
}

std::wstring Metric(const wchar_t *driver, const wchar_t *metric, int *result)
{
   // Starts empty, so a lookup that writes nothing gives an empty string rather than stray
   // characters.
   wchar_t value[64] = L"";
   *result = GetPerfDataStorageDriverMetric(driver, metric, value, 64);
   return value;
}

// A driver a module would register: named, counting what it is handed.
class ModuleDriver : public PerfDataStorageDriver
{
 public:
   // The answer init() gives; set to false before registering to play a driver that fails to
   // initialize.
   bool m_accept = true;
   const wchar_t *getName() override { return L"MODULE"; }
   bool init(Config *) override { return m_accept; }
};

// Every test starts from an empty registry and the library folder of the
// test drivers; the registry is emptied again afterwards.
class StorageDriverTest : public testing::Test
{
 protected:
   LogCapture m_log{1};

   void SetUp() override
   {
      ShutdownPerfDataStorageDrivers();
      wcslcpy(g_orvanedLibDir, String(PDSD_TEST_ROOT).cstr(), MAX_PATH);
      // Cleared last, so that messages from the shutdown above do not count in the test.
      m_log.clear();
   }
   void TearDown() override
   {
      ShutdownPerfDataStorageDrivers();
      MemFree(g_perfDataStorageDriverList);
      // Without this the next load() would free the same block again.
      g_perfDataStorageDriverList = nullptr;
   }
   void load(const std::wstring &list)
   {
      MemFree(g_perfDataStorageDriverList);
      g_perfDataStorageDriverList = MemCopyStringW(list.c_str());
      LoadPerfDataStorageDrivers();
   }
   std::vector<std::wstring> errors() const
   {
      std::vector<std::wstring> lines;
      for (const std::wstring &line : m_log.messages())
      {
         // A captured line begins with its severity letter, as in "E [pdsdrv] ...".
         if (line[0] == L'E')
            lines.push_back(line);
      }
      return lines;
   }
};
} // namespace

TEST_F(StorageDriverTest, EntriesNameTheirFiles)
{
   std::wstring path = String((s_driverFolder + "counter.pdsd").c_str()).cstr();
   // A padded name, an empty line, a full path, a plain name and a name with an upper-case
   // extension. The empty line loads nothing and the counter library is loaded twice, by name and
   // by path, which gives the count of 2 below and 4 active drivers.
   load(L"  counter \n\n" + path + L"\nabc\nupper.PDSD\n");
   EXPECT_TRUE(errors().empty()) << m_log.dump();
   EXPECT_TRUE(IsServerFlagSet(AF_PERFDATA_STORAGE_DRIVER_LOADED));
   EXPECT_TRUE(m_log.contains(L"Performance data storage driver ABC loaded successfully"));
   EXPECT_TRUE(m_log.contains(L"Performance data storage driver UPPER loaded successfully"));
   EXPECT_EQ(m_log.count(L"Performance data storage driver COUNTER loaded successfully"), 2u);
   EXPECT_TRUE(m_log.contains(L"4 performance data storage drivers active"));
}

TEST_F(StorageDriverTest, NoEntryLoadsNothing)
{
   load(L"");
   EXPECT_FALSE(IsServerFlagSet(AF_PERFDATA_STORAGE_DRIVER_LOADED));
   EXPECT_TRUE(m_log.contains(L"0 performance data storage drivers active"));
   int result;
   Metric(L"COUNTER", L"ItemValues", &result);
   EXPECT_EQ(result, 4);
}

TEST_F(StorageDriverTest, FaultyFilesAreRefusedAndUnloaded)
{
   // Each entry fails at a different step: the version check, the search for the entry point, the
   // driver's own initialization and the opening of the file. The errors are expected in list
   // order.
   load(L"version2\nno-factory\nrefusing\nmissing");
   std::vector<std::wstring> lines = errors();
   ASSERT_EQ(lines.size(), 4u) << m_log.dump();
   EXPECT_EQ(lines[0], L"E [pdsdrv] Performance data storage driver \"version2\" cannot be loaded because of API version mismatch "
                       L"(driver: 2; server: 1)");
   EXPECT_EQ(lines[1], L"E [pdsdrv] Unable to find entry point in performance data storage driver \"no-factory\"");
   EXPECT_EQ(lines[2], L"E [pdsdrv] Initialization of performance data storage driver \"refusing\" failed");
   // rfind with position 0 matches only at the start of the line, so the reason in parentheses is
   // left open.
   EXPECT_EQ(lines[3].rfind(L"E [pdsdrv] Unable to load performance data storage driver \"missing\" (", 0), 0u);
   for (const char *file : {"version2.pdsd", "no-factory.pdsd", "refusing.pdsd"})
      EXPECT_FALSE(IsLibraryLoaded(file)) << file;
   EXPECT_FALSE(IsServerFlagSet(AF_PERFDATA_STORAGE_DRIVER_LOADED));
}

TEST_F(StorageDriverTest, EightDriversAtMost)
{
   // The eight counter entries use up the limit. Two entries are left over, yet exactly one error
   // is expected, for the first of them.
   load(L"counter\ncounter\ncounter\ncounter\ncounter\ncounter\ncounter\ncounter\nabc\nupper");
   EXPECT_EQ(errors(), std::vector<std::wstring>{L"E [pdsdrv] Cannot load performance data storage driver \"abc\" (driver limit reached)"});
   EXPECT_TRUE(m_log.contains(L"8 performance data storage drivers active"));
   EXPECT_FALSE(RegisterPerfDataStorageDriver(new ModuleDriver()));
   EXPECT_TRUE(m_log.contains(L"Cannot register performance data storage driver MODULE (driver limit reached)"));
}

TEST_F(StorageDriverTest, ModuleDriversComeFirst)
{
   auto *refused = new ModuleDriver();
   refused->m_accept = false;
   EXPECT_FALSE(RegisterPerfDataStorageDriver(refused));
   EXPECT_TRUE(m_log.contains(L"Initialization of performance data storage driver MODULE failed"));
   EXPECT_TRUE(RegisterPerfDataStorageDriver(new ModuleDriver()));
   EXPECT_TRUE(IsServerFlagSet(AF_PERFDATA_STORAGE_DRIVER_LOADED));
   // One module driver and seven counters make eight, so abc would be the ninth.
   load(L"counter\ncounter\ncounter\ncounter\ncounter\ncounter\ncounter\nabc");
   EXPECT_TRUE(m_log.contains(L"Cannot load performance data storage driver \"abc\" (driver limit reached)"));
   int result;
   Metric(L"module", L"ItemValues", &result);
   // 2 and not 4: the driver was found, although the name is given in lower case, but it offers no
   // such metric.
   EXPECT_EQ(result, 2);
}

TEST_F(StorageDriverTest, ValuesReachEveryDriverAndMetricsFindThemByName)
{
   load(L"counter\nabc");
   Table table;
   // The cast chooses the overload for items, as a bare nullptr would fit both the DCItem and the
   // DCTable version.
   ForwardToPerfDataStorage(static_cast<const DCItem *>(nullptr), Timestamp::fromMilliseconds(2000), Timestamp::fromMilliseconds(1000), L"1");
   ForwardToPerfDataStorage(static_cast<const DCItem *>(nullptr), Timestamp::fromMilliseconds(3000), Timestamp::fromMilliseconds(2000), L"2");
   ForwardToPerfDataStorage(static_cast<const DCTable *>(nullptr), Timestamp::fromMilliseconds(3000), table);
   int result;
   // Two items and one table were forwarded. Reading the item count from one driver and the table
   // count from the other shows that both kinds of value go beyond the first driver.
   EXPECT_EQ(Metric(L"counter", L"ItemValues", &result), L"2");
   EXPECT_EQ(result, 0);
   EXPECT_EQ(Metric(L"Abc", L"TableValues", &result), L"1");
   EXPECT_EQ(result, 0);
   Metric(L"COUNTER", L"Unknown", &result);
   EXPECT_EQ(result, 2);
   Metric(L"NOSUCH", L"ItemValues", &result);
   EXPECT_EQ(result, 4);

   ShutdownPerfDataStorageDrivers();
   EXPECT_FALSE(IsServerFlagSet(AF_PERFDATA_STORAGE_DRIVER_LOADED));
   Metric(L"COUNTER", L"ItemValues", &result);
   // The same lookup found the driver before the shutdown, so 4 shows that it has left the
   // registry.
   EXPECT_EQ(result, 4);
}
