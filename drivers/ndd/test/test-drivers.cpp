// Two drivers for the loader's tests, rating devices under an enterprise
// prefix no vendor uses:
//   TEST-ALPHA  .1.3.6.1.4.1.99999.1 and below, rated 1000; confirms a
//               device only through an SNMP transport, and never one whose
//               object id ends in 2; keeps driver data for a device whose
//               context offers SNMP; backs up no configuration
//   TEST-BETA   .1.3.6.1.4.1.99999 and below, rated 10; never confirms one
//               whose object id ends in 3; has its own test OID; backs up
//               configurations scripted by the test: the files "running"
//               and "startup" of the folder ORVANE_TEST_NDD_CONFIGS names,
//               a missing file being a configuration the device refuses
// TEST_NDD_API_VERSION builds the library for another interface version,
// TEST_NDD_NO_INSTANCES one whose factory fails.
#include <ovbytestream.h>
#include <ovsnmp.h>
#include <ovsrvndd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#ifndef TEST_NDD_API_VERSION
#define TEST_NDD_API_VERSION NDD_API_VERSION
#endif

namespace
{
bool ReadScriptedConfig(const char *name, ByteStream *output)
{
   const char *folder = getenv("ORVANE_TEST_NDD_CONFIGS");
   if (folder == nullptr)
      return false;
   FILE *file = fopen((std::string(folder) + "/" + name).c_str(), "rb");
   if (file == nullptr)
      return false;
   char buffer[4096];
   for (size_t bytes; (bytes = fread(buffer, 1, sizeof(buffer), file)) > 0;)
      output->write(buffer, bytes);
   fclose(file);
   return true;
}

class PrefixDriver : public NetworkDeviceDriver
{
   const wchar_t *m_name;
   SNMP_ObjectId m_prefix;
   int m_rating;
   uint32_t m_refusedLastElement;
   bool m_needsTransport;
   const wchar_t *m_testOID;
   bool m_backsUpConfig;

 public:
   PrefixDriver(const wchar_t *name, const SNMP_ObjectId &prefix, int rating, uint32_t refusedLastElement, bool needsTransport,
                const wchar_t *testOID, bool backsUpConfig)
       : m_name(name), m_prefix(prefix), m_rating(rating), m_refusedLastElement(refusedLastElement), m_needsTransport(needsTransport),
         m_testOID(testOID), m_backsUpConfig(backsUpConfig)
   {
   }

   const wchar_t *getName() const override { return m_name; }
   const wchar_t *getVersion() const override { return L"1.0-test"; }
   const wchar_t *getCustomTestOID() const override { return m_testOID; }

   int isPotentialDevice(const SNMP_ObjectId &oid) override { return oid.startsWith(m_prefix) ? m_rating : 0; }

   bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid) override
   {
      if (m_needsTransport && context->getSNMPTransport() == nullptr)
         return false;
      return oid.getLastElement() != m_refusedLastElement;
   }

   void analyzeDevice(DeviceContext *context, const SNMP_ObjectId &oid, NObject *node, DriverData **driverData) override
   {
      if (m_needsTransport && context->isSNMPAvailable())
         *driverData = new DriverData();
   }

   bool isConfigBackupSupported() override { return m_backsUpConfig; }
   bool getRunningConfig(DeviceContext *, ByteStream *output) override { return m_backsUpConfig && ReadScriptedConfig("running", output); }
   bool getStartupConfig(DeviceContext *, ByteStream *output) override { return m_backsUpConfig && ReadScriptedConfig("startup", output); }
};
} // namespace

NDD_EXPORT const int32_t nddAPIVersion = TEST_NDD_API_VERSION;

NDD_EXPORT ObjectArray<NetworkDeviceDriver> *nddCreateInstances()
{
#ifdef TEST_NDD_NO_INSTANCES
   return nullptr;
#else
   auto drivers = new ObjectArray<NetworkDeviceDriver>(2, 2, Ownership::False);
   drivers->add(new PrefixDriver(L"TEST-ALPHA", {1, 3, 6, 1, 4, 1, 99999, 1}, 1000, 2, true, nullptr, false));
   drivers->add(new PrefixDriver(L"TEST-BETA", {1, 3, 6, 1, 4, 1, 99999}, 10, 3, false, L".1.3.6.1.4.1.99999.0.1", true));
   return drivers;
#endif
}
