// The server's named script constants: codes that scripts write as a group
// name, two colons and a name (Status::CRITICAL, NodeCapability::SNMP)
// rather than as numbers. A name's first letter picks the groups that can
// hold it, and a candidate's length is compared before its bytes, so most
// names a VM asks for are refused without reading them.
#include "ovcore-script-env-constants.h"

#include <ovsl-identifier.h>
#include <ovsl-value-manager.h>
#include <ovsl-value.h>

#include <cstdint>
#include <cstring>
#include <string_view>

// Resolves a constant's full name, group included, to a new script value. GetServerConstantValue
// takes the name's first byte to CandidatesFor, scans the table it gets back and hands a matching
// row to CreateConstantValue, which picks the script type from the row's kind. Names match byte
// for byte, and a null result means that no row has the name. The tables are read-only and a
// lookup keeps nothing between calls. Marker rows carry an index instead of a value, which ties
// them to the order of the array below.
const uuid g_dcErrorGuids[4] = {uuid::parse(L"8c640b20-ee7d-4a5b-9e34-eebbf868302a"), uuid::parse(L"b3f6f73c-8a33-45b0-8e6f-f3c2cce4e949"),
                                uuid::parse(L"0043db2a-17f0-464c-83ee-bf0ac6e8cfb4"), uuid::parse(L"6e3282cc-84c5-4f5b-b354-b08691d8404f")};

namespace
{
// The type a constant reaches scripts as; a marker's number is its index in
// g_dcErrorGuids.
enum class Kind
{
   INT32,
   UINT32,
   UINT64,
   TEXT,
   MARKER
};

// One row of a table. The kind decides which field counts: TEXT reads the text and leaves the
// number at 0, the other kinds read the number and leave the text null. Numbers are written out
// and not derived from the position, so rows can be reordered without changing what scripts see.
struct ServerConstant
{
   std::string_view name;
   Kind kind;
   // Wide enough for the largest kind: NodeCapability::NETCONF is 0x4000000000, bit 38, which 32
   // bits would cut to 0.
   uint64_t number;
   const char *text = nullptr;
};

// A view of a table and not a copy; the pointer stays valid because the tables last as long as the
// program.
struct ConstantGroup
{
   const ServerConstant *constants;
   size_t count;
};

// N comes from the array's type, so a row added to a table is counted without a second edit.
template <size_t N> constexpr ConstantGroup ConstantsOf(const ServerConstant (&constants)[N])
{
   return {constants, N};
}

// clang-format off
const ServerConstant s_constantsB[] = {
   {"BusinessServiceState::OPERATIONAL", Kind::INT32, 0},
   {"BusinessServiceState::DEGRADED", Kind::INT32, 2},
   {"BusinessServiceState::FAILED", Kind::INT32, 4},
   {"BusinessServiceType::NONE", Kind::INT32, 0},
   {"BusinessServiceType::SCRIPT", Kind::INT32, 1},
   {"BusinessServiceType::DCI", Kind::INT32, 2},
   {"BusinessServiceType::OBJECT", Kind::INT32, 3},
};

// The ClusterState values are single bits (0x1, 0x2, 0x10000), so one number can hold several.
// ChangeCode is a plain sequence: 3 is REMOVED, not ADDED together with UPDATED.
const ServerConstant s_constantsC[] = {
   {"ChangeCode::NONE", Kind::INT32, 0},
   {"ChangeCode::ADDED", Kind::INT32, 1},
   {"ChangeCode::UPDATED", Kind::INT32, 2},
   {"ChangeCode::REMOVED", Kind::INT32, 3},
   {"ClusterState::Unreachable", Kind::INT32, 1},
   {"ClusterState::NetworkPathProblem", Kind::INT32, 2},
   {"ClusterState::Down", Kind::INT32, 0x10000},
};

// "DCI" covers several code sets whose numbers overlap: DCI::INT32 and DCI::ACTIVE are both 0,
// DCI::UINT32 and DCI::DISABLED both 1. A number therefore cannot be traced back to one name. The
// UINT32 rows are single bits meant for combining: ALL_THRESHOLDS with STORE_CHANGES_ONLY gives
// 0x40002.
const ServerConstant s_constantsD[] = {
   {"DataSource::INTERNAL", Kind::INT32, 0},
   {"DataSource::AGENT", Kind::INT32, 1},
   {"DataSource::SNMP", Kind::INT32, 2},
   {"DataSource::WEB_SERVICE", Kind::INT32, 3},
   {"DataSource::PUSH", Kind::INT32, 4},
   {"DataSource::WINPERF", Kind::INT32, 5},
   {"DataSource::SMCLP", Kind::INT32, 6},
   {"DataSource::SCRIPT", Kind::INT32, 7},
   {"DataSource::SSH", Kind::INT32, 8},
   {"DataSource::MQTT", Kind::INT32, 9},
   {"DataSource::DEVICE_DRIVER", Kind::INT32, 10},
   {"DataSource::MODBUS", Kind::INT32, 11},
   {"DataSource::ETHERNET_IP", Kind::INT32, 12},
   {"DataSource::CLOUD_CONNECTOR", Kind::INT32, 13},
   {"DataSource::OTLP", Kind::INT32, 14},
   {"DataSource::TRAFFIC_OBSERVER", Kind::INT32, 15},
   {"DataSource::NETCONF", Kind::INT32, 16},
   {"DataSource::COMPUTED", Kind::INT32, 17},
   {"DCI::INT32", Kind::INT32, 0},
   {"DCI::UINT32", Kind::INT32, 1},
   {"DCI::INT64", Kind::INT32, 2},
   {"DCI::UINT64", Kind::INT32, 3},
   {"DCI::STRING", Kind::INT32, 4},
   {"DCI::FLOAT", Kind::INT32, 5},
   {"DCI::NULL", Kind::INT32, 6},
   {"DCI::COUNTER32", Kind::INT32, 7},
   {"DCI::COUNTER64", Kind::INT32, 8},
   {"DCI::ACTIVE", Kind::INT32, 0},
   {"DCI::DISABLED", Kind::INT32, 1},
   {"DCI::UNSUPPORTED", Kind::INT32, 2},
   {"DCI::ALL_THRESHOLDS", Kind::UINT32, 0x2},
   {"DCI::RAW_VALUE_OCTET_STRING", Kind::UINT32, 0x4},
   {"DCI::SHOW_ON_OBJECT_TOOLTIP", Kind::UINT32, 0x8},
   {"DCI::AGGREGATE_ON_CLUSTER", Kind::UINT32, 0x80},
   {"DCI::TRANSFORM_AGGREGATED", Kind::UINT32, 0x100},
   {"DCI::CALCULATE_NODE_STATUS", Kind::UINT32, 0x400},
   {"DCI::SHOW_IN_OBJECT_OVERVIEW", Kind::UINT32, 0x800},
   {"DCI::AGGREGATE_WITH_ERRORS", Kind::UINT32, 0x4000},
   {"DCI::HIDE_ON_LAST_VALUES_PAGE", Kind::UINT32, 0x8000},
   {"DCI::STORE_CHANGES_ONLY", Kind::UINT32, 0x40000},
   {"DataCollection::ERROR", Kind::MARKER, 0},
   {"DataCollection::INVALID_DATA", Kind::MARKER, 1},
   {"DataCollection::NO_SUCH_INSTANCE", Kind::MARKER, 2},
   {"DataCollection::NOT_SUPPORTED", Kind::MARKER, 3},
};

// SYSTEM is 0, so a zero here names a real origin and not an absent one.
const ServerConstant s_constantsE[] = {
   {"EventOrigin::SYSTEM", Kind::INT32, 0},
   {"EventOrigin::AGENT", Kind::INT32, 1},
   {"EventOrigin::CLIENT", Kind::INT32, 2},
   {"EventOrigin::SYSLOG", Kind::INT32, 3},
   {"EventOrigin::SNMP", Kind::INT32, 4},
   {"EventOrigin::OVSL", Kind::INT32, 5},
   {"EventOrigin::REMOTE_SERVER", Kind::INT32, 6},
   {"EventOrigin::WINDOWS_EVENT", Kind::INT32, 7},
   {"EventOrigin::OPENTELEMETRY", Kind::INT32, 8},
};

const ServerConstant s_constantsH[] = {
   {"HardwareComponentCategory::OTHER", Kind::INT32, 0},
   {"HardwareComponentCategory::BASEBOARD", Kind::INT32, 1},
   {"HardwareComponentCategory::PROCESSOR", Kind::INT32, 2},
   {"HardwareComponentCategory::MEMORY", Kind::INT32, 3},
   {"HardwareComponentCategory::STORAGE", Kind::INT32, 4},
   {"HardwareComponentCategory::BATTERY", Kind::INT32, 5},
   {"HardwareComponentCategory::NETWORK_ADAPTER", Kind::INT32, 6},
};

// UP is 0 and DOWN is 1, the reverse of what a truth test suggests, so compare with the names.
const ServerConstant s_constantsI[] = {
   {"InterfaceExpectedState::UP", Kind::INT32, 0},
   {"InterfaceExpectedState::DOWN", Kind::INT32, 1},
   {"InterfaceExpectedState::IGNORE", Kind::INT32, 2},
};

// Case belongs to the name: LinkLabelPosition::Center is found, LinkLabelPosition::CENTER is not.
const ServerConstant s_constantsL[] = {
   {"LinkLabelPosition::Center", Kind::INT32, 0},
   {"LinkLabelPosition::Object1", Kind::INT32, 1},
   {"LinkLabelPosition::Object2", Kind::INT32, 2},
};

// A number has a meaning only within its group: 2 is CustomColor as a colour source, Manhattan as
// a routing algorithm and Dash as a style.
const ServerConstant s_constantsM[] = {
   {"MapLinkColorSource::Default", Kind::INT32, 0},
   {"MapLinkColorSource::ObjectStatus", Kind::INT32, 1},
   {"MapLinkColorSource::CustomColor", Kind::INT32, 2},
   {"MapLinkColorSource::Script", Kind::INT32, 3},
   {"MapLinkColorSource::InterfaceUtilization", Kind::INT32, 4},
   {"MapLinkColorSource::InterfaceStatus", Kind::INT32, 5},
   {"MapLinkRoutingAlgorithm::Default", Kind::INT32, 0},
   {"MapLinkRoutingAlgorithm::Direct", Kind::INT32, 1},
   {"MapLinkRoutingAlgorithm::Manhattan", Kind::INT32, 2},
   {"MapLinkRoutingAlgorithm::BendPoints", Kind::INT32, 3},
   {"MapLinkStyle::Default", Kind::INT32, 0},
   {"MapLinkStyle::Solid", Kind::INT32, 1},
   {"MapLinkStyle::Dash", Kind::INT32, 2},
   {"MapLinkStyle::Dot", Kind::INT32, 3},
   {"MapLinkStyle::DashDot", Kind::INT32, 4},
   {"MapLinkStyle::DashDotDot", Kind::INT32, 5},
};

// Both groups are sets of single bits, but of different width. NodeState ends at 0x800000 and fits
// INT32. NodeCapability needs UINT64: VNC at 0x80000000 would turn negative as INT32, and LocalVNC
// at 0x100000000 would be lost in 32 bits. The order of the capability rows has no effect on the
// result, as no name occurs twice.
const ServerConstant s_constantsN[] = {
   {"NodeState::Unreachable", Kind::INT32, 0x1},
   {"NodeState::NetworkPathProblem", Kind::INT32, 0x2},
   {"NodeState::AgentUnreachable", Kind::INT32, 0x10000},
   {"NodeState::SNMPUnreachable", Kind::INT32, 0x20000},
   {"NodeState::EtherNetIPUnreachable", Kind::INT32, 0x40000},
   {"NodeState::CacheModeNotSupported", Kind::INT32, 0x80000},
   {"NodeState::SNMPTrapFlood", Kind::INT32, 0x100000},
   {"NodeState::ICMPUnreachable", Kind::INT32, 0x200000},
   {"NodeState::SSHUnreachable", Kind::INT32, 0x400000},
   {"NodeState::MODBUSUnreachable", Kind::INT32, 0x800000},
   {"NodeCapability::SNMP", Kind::UINT64, 0x1},
   {"NodeCapability::AgentIfXCounters", Kind::UINT64, 0x20000},
   {"NodeCapability::Agent", Kind::UINT64, 0x2},
   {"NodeCapability::WindowsPDH", Kind::UINT64, 0x40000},
   {"NodeCapability::Bridge", Kind::UINT64, 0x4},
   {"NodeCapability::WiFiController", Kind::UINT64, 0x80000},
   {"NodeCapability::Router", Kind::UINT64, 0x8},
   {"NodeCapability::SMCLP", Kind::UINT64, 0x100000},
   {"NodeCapability::LocalManagement", Kind::UINT64, 0x10},
   {"NodeCapability::NewPolicyTypes", Kind::UINT64, 0x200000},
   {"NodeCapability::Printer", Kind::UINT64, 0x20},
   {"NodeCapability::UserAgent", Kind::UINT64, 0x400000},
   {"NodeCapability::OSPF", Kind::UINT64, 0x40},
   {"NodeCapability::EtherNetIP", Kind::UINT64, 0x800000},
   {"NodeCapability::SSH", Kind::UINT64, 0x80},
   {"NodeCapability::ModbusTCP", Kind::UINT64, 0x1000000},
   {"NodeCapability::CDP", Kind::UINT64, 0x100},
   {"NodeCapability::ProfiNet", Kind::UINT64, 0x2000000},
   {"NodeCapability::NDP", Kind::UINT64, 0x200},
   {"NodeCapability::FileManager", Kind::UINT64, 0x4000000},
   {"NodeCapability::LLDP", Kind::UINT64, 0x400},
   {"NodeCapability::LLDPv2", Kind::UINT64, 0x8000000},
   {"NodeCapability::VRRP", Kind::UINT64, 0x800},
   {"NodeCapability::EmulatedEntityMIB", Kind::UINT64, 0x10000000},
   {"NodeCapability::VLAN", Kind::UINT64, 0x1000},
   {"NodeCapability::DeviceView", Kind::UINT64, 0x20000000},
   {"NodeCapability::IEEE802_1x", Kind::UINT64, 0x2000},
   {"NodeCapability::WiFiAccessPoint", Kind::UINT64, 0x40000000},
   {"NodeCapability::STP", Kind::UINT64, 0x4000},
   {"NodeCapability::VNC", Kind::UINT64, 0x80000000},
   {"NodeCapability::EntityMIB", Kind::UINT64, 0x8000},
   {"NodeCapability::LocalVNC", Kind::UINT64, 0x100000000},
   {"NodeCapability::IfXTable", Kind::UINT64, 0x10000},
   {"NodeCapability::RegisteredForBackup", Kind::UINT64, 0x200000000},
   {"NodeCapability::ServiceManager", Kind::UINT64, 0x400000000},
   {"NodeCapability::SSHInteractiveChannel", Kind::UINT64, 0x800000000},
   {"NodeCapability::SSHCommandChannel", Kind::UINT64, 0x1000000000},
   {"NodeCapability::AgentLLDP", Kind::UINT64, 0x2000000000},
   {"NodeCapability::NETCONF", Kind::UINT64, 0x4000000000},
};

// Severity and Status share the numbers 0 to 4 under the same names, so the two can be compared
// directly; Status goes on to 8. StatusColor has one row for each Status name, but nothing checks
// this, so a new status needs its colour added by hand. SensorState uses the same bits as
// NodeState for the names they have in common.
const ServerConstant s_constantsS[] = {
   {"SensorDeviceClass::Other", Kind::INT32, 0},
   {"SensorDeviceClass::UPS", Kind::INT32, 1},
   {"SensorDeviceClass::WaterMeter", Kind::INT32, 2},
   {"SensorDeviceClass::ElectricityMeter", Kind::INT32, 3},
   {"SensorDeviceClass::Temperature", Kind::INT32, 4},
   {"SensorDeviceClass::Humidity", Kind::INT32, 5},
   {"SensorDeviceClass::TemperatureAndHumidity", Kind::INT32, 6},
   {"SensorDeviceClass::CO2", Kind::INT32, 7},
   {"SensorDeviceClass::PowerSupply", Kind::INT32, 8},
   {"SensorDeviceClass::Current", Kind::INT32, 9},
   {"SensorDeviceClass::WaterLeak", Kind::INT32, 10},
   {"SensorDeviceClass::Smoke", Kind::INT32, 11},
   {"SensorState::Unreachable", Kind::INT32, 0x1},
   {"SensorState::NetworkPathProblem", Kind::INT32, 0x2},
   {"SensorState::MODBUSUnreachable", Kind::INT32, 0x800000},
   {"Severity::NORMAL", Kind::INT32, 0},
   {"Severity::WARNING", Kind::INT32, 1},
   {"Severity::MINOR", Kind::INT32, 2},
   {"Severity::MAJOR", Kind::INT32, 3},
   {"Severity::CRITICAL", Kind::INT32, 4},
   {"Status::NORMAL", Kind::INT32, 0},
   {"Status::WARNING", Kind::INT32, 1},
   {"Status::MINOR", Kind::INT32, 2},
   {"Status::MAJOR", Kind::INT32, 3},
   {"Status::CRITICAL", Kind::INT32, 4},
   {"Status::UNKNOWN", Kind::INT32, 5},
   {"Status::UNMANAGED", Kind::INT32, 6},
   {"Status::DISABLED", Kind::INT32, 7},
   {"Status::TESTING", Kind::INT32, 8},
   {"StatusColor::NORMAL", Kind::TEXT, 0, "rgb(0, 192, 0)"},
   {"StatusColor::WARNING", Kind::TEXT, 0, "rgb(0, 255, 255)"},
   {"StatusColor::MINOR", Kind::TEXT, 0, "rgb(231, 226, 0)"},
   {"StatusColor::MAJOR", Kind::TEXT, 0, "rgb(255, 128, 0)"},
   {"StatusColor::CRITICAL", Kind::TEXT, 0, "rgb(192, 0, 0)"},
   {"StatusColor::UNKNOWN", Kind::TEXT, 0, "rgb(0, 0, 128)"},
   {"StatusColor::UNMANAGED", Kind::TEXT, 0, "rgb(192, 192, 192)"},
   {"StatusColor::DISABLED", Kind::TEXT, 0, "rgb(128, 64, 0)"},
   {"StatusColor::TESTING", Kind::TEXT, 0, "rgb(255, 128, 255)"},
};
// clang-format on

ConstantGroup CandidatesFor(char firstLetter)
{
   // A row is found only in the table of its own first letter; placed in another table it would
   // compile but never match. A group with a new initial needs a table and a case here. The test
   // is case-sensitive, so "status::NORMAL" goes to the default.
   switch (firstLetter)
   {
   case 'B': // BusinessServiceState, BusinessServiceType
      return ConstantsOf(s_constantsB);
   case 'C': // ChangeCode, ClusterState
      return ConstantsOf(s_constantsC);
   case 'D': // DataCollection, DataSource, DCI
      return ConstantsOf(s_constantsD);
   case 'E': // EventOrigin
      return ConstantsOf(s_constantsE);
   case 'H': // HardwareComponentCategory
      return ConstantsOf(s_constantsH);
   case 'I': // InterfaceExpectedState
      return ConstantsOf(s_constantsI);
   case 'L': // LinkLabelPosition
      return ConstantsOf(s_constantsL);
   case 'M': // MapLinkColorSource, MapLinkRoutingAlgorithm, MapLinkStyle
      return ConstantsOf(s_constantsM);
   case 'N': // NodeState, NodeCapability
      return ConstantsOf(s_constantsN);
   case 'S': // SensorDeviceClass, SensorState, Severity, Status, StatusColor
      return ConstantsOf(s_constantsS);
   default:
      // The zero count keeps the caller's loop from touching the null pointer.
      return {nullptr, 0};
   }
}

OVSL_Value *CreateConstantValue(const ServerConstant &constant, OVSL_ValueManager *manager)
{
   switch (constant.kind)
   {
   case Kind::INT32:
      // The cast selects the overload and with it the script type; without it the number would
      // reach scripts as an unsigned 64-bit value.
      return manager->createValue(static_cast<int32_t>(constant.number));
   case Kind::UINT32:
      return manager->createValue(static_cast<uint32_t>(constant.number));
   case Kind::UINT64:
      return manager->createValue(constant.number);
   case Kind::TEXT:
      return manager->createValue(constant.text);
   case Kind::MARKER:
      // The number is used as an index without a check, so a marker row must stay within 0 to 3.
      // Reordering the array would change what the DataCollection names stand for: NOT_SUPPORTED,
      // with 3, is its last entry.
      return manager->createValue(g_dcErrorGuids[constant.number]);
   }
   // Reached only by a kind without a case above, so a new kind needs one or its constants look
   // unknown.
   return nullptr;
}
} // namespace

OVSL_Value *GetServerConstantValue(const OVSL_Identifier &name, OVSL_ValueManager *manager)
{
   // An empty name has no first byte to choose a table by.
   if (name.length == 0)
      return nullptr;
   ConstantGroup group = CandidatesFor(name.value[0]);
   for (size_t i = 0; i < group.count; i++)
   {
      const ServerConstant &candidate = group.constants[i];
      // Equal lengths are what allow memcmp to read name.length bytes from both sides, and no
      // terminator is needed. The bytes still decide: EventOrigin::SYSTEM, EventOrigin::CLIENT and
      // EventOrigin::SYSLOG are all 19 long. The longest table has 49 rows, so a plain scan is
      // enough.
      if (candidate.name.size() == name.length && memcmp(candidate.name.data(), name.value, name.length) == 0)
         return CreateConstantValue(candidate, manager);
   }
   return nullptr;
}
