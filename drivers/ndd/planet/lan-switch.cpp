// Planet LAN switches: hardware from the vendor MIB, ports placed by the
// vendor port table (slot, then pic and port packed in one number) or else
// by their names, and the card table's columns as per-card metrics.
#include "planet.h"

#include <ndd-clock.h>
#include <ndd-hardware-query.h>
#include <ndd-interfaces.h>
#include <ndd-oid.h>
#include <ndd-snmp-walk.h>
#include <ovagent.h>
#include <ovlog.h>
#include <ovregex.h>
#include <ovsnmp-codes.h>
#include <ovsrv-agent-catalogue.h>
#include <ovsrv-nobject.h>
#include <ovversion.h>

#include <cwchar>
#include <iterator>
#include <vector>

namespace
{
const time_t SNAPSHOT_LIFETIME = 31; // seconds; a snapshot this old is taken again
const size_t SNAPSHOT_LIMIT = 1000;

// One column of the card table offered as a metric. The name with its "(*)" is what gets
// published, and the prefix is what a requested name is matched against.
struct CardMetric
{
   const wchar_t *name;
   const wchar_t *prefix;
   const wchar_t *description;
   int32_t dataType;
   // The arc that selects the column within a card table row; getMetric puts it just before the
   // card number.
   uint32_t column;
};

// Both the published list and the lookup by name run over this table, so a new metric needs one
// entry here and nothing else. Column 0 must stay unused, because CardColumn returns it for an
// unknown name.
const CardMetric CARD_METRICS[] = {
    {L"Card.CPUUsage(*)", L"Card.CPUUsage(", L"Card {instance}: CPU usage", 1, 11},
    {L"Card.MemoryUsage(*)", L"Card.MemoryUsage(", L"Card {instance}: memory usage", 1, 12},
    {L"Card.Model(*)", L"Card.Model(", L"Card {instance}: model", 4, 3},
    {L"Card.SerialNumber(*)", L"Card.SerialNumber(", L"Card {instance}: serial number", 4, 4},
    {L"Card.Temperature(*)", L"Card.Temperature(", L"Card {instance}: temperature", 0, 13},
    {L"Card.Voltage(*)", L"Card.Voltage(", L"Card {instance}: voltage", 0, 14},
};

// The card table column a metric name reads; 0 for no card metric.
uint32_t CardColumn(const wchar_t *name)
{
   for (const CardMetric &metric : CARD_METRICS)
   {
      // Only the part up to the parenthesis is compared, without regard to case: "card.model(2)"
      // gives column 3. The parenthesis in the prefix keeps a longer name such as "Card.ModelX(2)"
      // from matching.
      if (wcsncasecmp(name, metric.prefix, wcslen(metric.prefix)) == 0)
         return metric.column;
   }
   return 0;
}

// The port table is indexed by ifIndex, so the last arc of the variable's name identifies the
// interface: a name ending in 3.7 means interface 7. Rows without a listed interface give null,
// which both walks check for.
InterfaceInfo *FoundInterface(InterfaceList *interfaces, const SNMP_Variable &v)
{
   const SNMP_ObjectId &name = v.getName();
   uint32_t ifIndex = (name.length() > 0) ? name.value()[name.length() - 1] : 0;
   return interfaces->findByIfIndex(ifIndex);
}

// Fills locations from two columns of the port table. The results of the walks are not checked: if
// the device lacks the table, the locations stay as they were and getInterfaces falls back to the
// interface names.
void PlaceFromPortTable(SNMP_Transport *transport, InterfaceList *interfaces, const wchar_t *nodeText)
{
   SnmpWalk(transport, {1, 3, 6, 1, 4, 1, 10456, 3, 6, 12, 1, 3}, [interfaces, nodeText](SNMP_Variable *v) {
      if (InterfaceInfo *iface = FoundInterface(interfaces, *v))
      {
         iface->location.module = static_cast<uint32_t>(v->getValueAsInt());
         iface->isPhysicalPort = true;
         ovlog_debug_tag(DEBUG_TAG_PLANET_LANSW, 6, L"PlanetLanSwDriver::getInterfaces(%ls): Interface %u (%ls): slot number %d", nodeText,
                         iface->index, iface->name, static_cast<int32_t>(iface->location.module));
      }
      // Rows that match no interface report success as well, so one unknown index does not count
      // as an error.
      return static_cast<uint32_t>(SNMP_ERR_SUCCESS);
   });
   // Runs after the slot walk, so the message below can show the module together with pic and
   // port.
   SnmpWalk(transport, {1, 3, 6, 1, 4, 1, 10456, 3, 6, 12, 1, 2}, [interfaces, nodeText](SNMP_Variable *v) {
      if (InterfaceInfo *iface = FoundInterface(interfaces, *v))
      {
         uint32_t packed = v->getValueAsUInt();
         // Bits 16 to 19 hold the pic and the low 16 bits the port; higher bits are dropped. For
         // example 65541, which is 0x10005, gives pic 1 and port 5.
         iface->location.pic = (packed >> 16) & 0xF;
         iface->location.port = packed & 0xFFFF;
         iface->isPhysicalPort = true;
         ovlog_debug_tag(DEBUG_TAG_PLANET_LANSW, 6, L"PlanetLanSwDriver::getInterfaces(%ls): Interface %u (%ls): port location %d.%d.%d",
                         nodeText, iface->index, iface->name, iface->location.module, iface->location.pic, iface->location.port);
      }
      return static_cast<uint32_t>(SNMP_ERR_SUCCESS);
   });
}

void SetMaxSpeedFromName(InterfaceInfo *iface)
{
   // The comparison starts at the first character, so "TGigaEthernet0/1" does not match
   // "GigaEthernet" and the order of the branches is free. Speeds are in bits per second, and any
   // other name keeps the speed it had.
   if (wcsncmp(iface->name, L"GigaEthernet", 12) == 0)
      iface->maxSpeed = 1000000000ULL;
   else if (wcsncmp(iface->name, L"TGigaEthernet", 13) == 0)
      iface->maxSpeed = 10000000000ULL;
   else if (wcsncmp(iface->name, L"FastEthernet", 12) == 0)
      iface->maxSpeed = 100000000ULL;
}

// Takes the location from names with two or three numbers. "GigaEthernet0/3" gives module 0, port
// 3, and "TGigaEthernet1/2/3" gives module 1, pic 2, port 3. Both patterns are anchored at each
// end, so a name fits at most one of them. FastEthernet names fit neither and can be placed by the
// port table only.
bool PlaceFromName(InterfaceInfo *iface, const WideRegex &base, const WideRegex &fex)
{
   std::vector<String> groups;
   // The groups hold the captures without the whole match: index 0 is the TGiga or Giga part and
   // the numbers start at 1. The sizes 3 and 4 are therefore the capture counts of the two
   // patterns, and must change with them.
   if (base.captureAll(iface->name, 31, &groups) == RegexMatchResult::MATCH && groups.size() == 3)
   {
      iface->location.module = DecimalNumber(groups[1]);
      iface->location.port = DecimalNumber(groups[2]);
      return true;
   }
   if (fex.captureAll(iface->name, 31, &groups) == RegexMatchResult::MATCH && groups.size() == 4)
   {
      iface->location.module = DecimalNumber(groups[1]);
      iface->location.pic = DecimalNumber(groups[2]);
      iface->location.port = DecimalNumber(groups[3]);
      return true;
   }
   return false;
}
} // namespace

const wchar_t *PlanetLanSwDriver::getName() const
{
   return L"PLANET-LANSW";
}

const wchar_t *PlanetLanSwDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int PlanetLanSwDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t prefix[] = {1, 3, 6, 1, 4, 1, 10456, 1};
   return IsUnderPrefix(oid, prefix) ? 255 : 0;
}

// The id prefix decides alone; no request is sent.
bool PlanetLanSwDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

void PlanetLanSwDriver::analyzeDevice(DeviceContext *context, const SNMP_ObjectId &oid, NObject *node, DriverData **driverData)
{
   // Data from an earlier call is kept, and with it the cached snapshot; replacing the pointer
   // would also lose the old object.
   if (*driverData != nullptr)
      return;
   *driverData = new LanSwDriverData();
   ovlog_debug_tag(DEBUG_TAG_PLANET_LANSW, 8, L"PlanetLanSwDriver::analyzeDevice: new driver data object created for %ls [%u]",
                   node->getName(), node->getId());
}

bool PlanetLanSwDriver::getHardwareInformation(DeviceContext *context, NObject *node, DriverData *driverData, DeviceHardwareInfo *hwInfo)
{
   // The version's id has the shape that getMetric builds for the card table: column 6 of card 0.
   // The other two are scalars. The query is built once and shared by all calls.
   static const HardwareQuery query = {L"Planet Technology Corp.",
                                       {{SNMP_ObjectId::parse(L"1.3.6.1.4.1.10456.3.6.21.0"), HardwareField::PRODUCT_NAME, 128},
                                        {SNMP_ObjectId::parse(L"1.3.6.1.4.1.10456.3.6.3.0"), HardwareField::SERIAL_NUMBER, 128},
                                        {SNMP_ObjectId::parse(L"1.3.6.1.4.1.10456.3.6.10.1.6.0"), HardwareField::PRODUCT_VERSION, 16}}};
   SNMP_Transport *transport = context->getSNMPTransport();
   return (transport != nullptr) ? ReadScalarHardwareInfo(transport, query, hwInfo) : false;
}

InterfaceList *PlanetLanSwDriver::getInterfaces(DeviceContext *context, NObject *node, DriverData *driverData, bool useIfXTable)
{
   InterfaceList *interfaces = NetworkDeviceDriver::getInterfaces(context, node, driverData, true);
   if (interfaces == nullptr)
      return nullptr;
   wchar_t nodeText[128];
   swprintf(nodeText, std::size(nodeText), L"%ls [%u]", node->getName(), node->getId());
   // The port table goes first because it is the preferred source; the loop below uses names only
   // for ports it left without a location.
   PlaceFromPortTable(context->getSNMPTransport(), interfaces, nodeText);

   // Compiled once, on the first call, and shared by all pollers afterwards.
   static const WideRegex base(L"^(TGiga|Giga)Ethernet([0-9]+)/([0-9]+)$", true);
   static const WideRegex fex(L"^(TGiga|Giga)Ethernet([0-9]+)/([0-9]+)/([0-9]+)$", true);
   if (!base.isValid() || !fex.isValid())
   {
      const WideRegex &failed = base.isValid() ? fex : base;
      ovlog_debug_tag(DEBUG_TAG_PLANET_LANSW, 5, L"PlanetLanSwDriver::getInterfaces(%ls): cannot compile %ls regexp: %hs at offset %d",
                      nodeText, base.isValid() ? L"FEX" : L"base", failed.compileError().c_str(),
                      static_cast<int>(failed.compileErrorOffset()));
      // The list is still returned with what the port table gave. Only the pass below is skipped,
      // and with it the physical flag and the speed it would set by type and name.
      return interfaces;
   }
   for (int i = 0; i < interfaces->size(); i++)
   {
      InterfaceInfo *iface = interfaces->get(i);
      // Interface types 6 and 117 are ethernetCsmacd and gigabitEthernet.
      if (iface->type != 117 && iface->type != 6)
         continue;
      iface->isPhysicalPort = true;
      SetMaxSpeedFromName(iface);
      // Module 0 is a valid slot, so a port counts as placed when either number is set: slot 0
      // with port 3 is left alone. Only when both are 0 is the name tried.
      if (iface->location.module != 0 || iface->location.port != 0)
         continue;
      if (PlaceFromName(iface, base, fex))
         ovlog_debug_tag(DEBUG_TAG_PLANET_LANSW, 6, L"PlanetLanSwDriver::getInterfaces(%ls): Interface %u (%ls): parsed location %d.%d.%d",
                         nodeText, iface->index, iface->name, iface->location.module, iface->location.pic, iface->location.port);
   }
   return interfaces;
}

bool PlanetLanSwDriver::hasMetrics()
{
   return true;
}

ObjectArray<AgentParameterDefinition> *PlanetLanSwDriver::getAvailableMetrics(DeviceContext *context, NObject *node, DriverData *driverData)
{
   // The array owns the definitions and deletes them with itself. The list is fixed, so neither
   // the device nor the driver data is consulted.
   auto metrics = new ObjectArray<AgentParameterDefinition>(16, 16, Ownership::True);
   for (const CardMetric &metric : CARD_METRICS)
      metrics->add(new AgentParameterDefinition(metric.name, metric.description, metric.dataType));
   return metrics;
}

uint32_t PlanetLanSwDriver::getMetric(DeviceContext *context, NObject *node, DriverData *driverData, const wchar_t *name, wchar_t *buffer,
                                      size_t size)
{
   // Tested before the name, so without driver data even an unknown metric gives a collection
   // error and not "not supported".
   if (driverData == nullptr)
      return NDD_METRIC_COLLECTION_ERROR;
   uint32_t card;
   // The argument in parentheses is the card number: "Card.CPUUsage(2)" asks for card 2. A name
   // whose argument cannot be read as a number is refused.
   if (!AgentGetMetricArgAsUInt32(name, 1, &card, 0))
      return NDD_METRIC_NOT_SUPPORTED;
   uint32_t column = CardColumn(name);
   if (column == 0)
      return NDD_METRIC_NOT_SUPPORTED;
   SNMP_Transport *transport = context->getSNMPTransport();
   // This comes before the cache is looked at, so a context without a transport gets an error even
   // while a fresh snapshot exists.
   if (transport == nullptr)
      return NDD_METRIC_COMM_ERROR;

   // The cast relies on the data having been created by this driver's analyzeDevice.
   auto data = static_cast<LanSwDriverData *>(driverData);
   // Held during the table read as well, so that several pollers asking for one node wait for a
   // single read and share its result. From here to the unlock the outcome goes into rc; a return
   // in between would leave the lock held.
   data->lock.lock();
   time_t now = NddTime();
   uint32_t rc = NDD_METRIC_SUCCESS;
   // A snapshot taken at second 100 is still used at 130, when its age is 30, and is read again at
   // 131.
   if (data->snapshot == nullptr || now - data->snapshotTime >= SNAPSHOT_LIFETIME)
   {
      static const uint32_t cardTable[] = {1, 3, 6, 1, 4, 1, 10456, 3, 6, 10};
      // The old snapshot is dropped whether or not the read succeeds, so stale values are not
      // served after a failure. The pointer is then null, which makes the next call try again
      // without waiting for the lifetime to pass.
      data->snapshot.reset(SNMP_Snapshot::create(transport, cardTable, std::size(cardTable), SNAPSHOT_LIMIT, false));
      if (data->snapshot == nullptr)
         rc = NDD_METRIC_COMM_ERROR;
      else
         data->snapshotTime = now;
   }
   if (data->snapshot != nullptr)
   {
      uint32_t oid[] = {1, 3, 6, 1, 4, 1, 10456, 3, 6, 10, 1, column, card};
      const SNMP_Variable *v = data->snapshot->get(SNMP_ObjectId(oid, std::size(oid)));
      // A card or column that the snapshot does not hold is reported as not supported, and the
      // buffer is left as it was.
      if (v != nullptr)
         v->getValueAsPrintableString(buffer, size, nullptr);
      else
         rc = NDD_METRIC_NOT_SUPPORTED;
   }
   // Released only after the value has been copied out as text, because v points into the
   // snapshot, which another thread may replace once the lock is free.
   data->lock.unlock();
   return rc;
}
