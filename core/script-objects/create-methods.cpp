// Which script class offers which create method, with the count its method
// table enters: the name-only methods a fixed one, the others any, which
// their routines check.
#include "ovcore-script-objects-create.h"

namespace
{
// Fills part of a script class's method table from one shared list. A row pairs a method name with
// its handler, its argument count and a bit mask of the classes that offer it; AddCreateMethods
// walks the rows and adds those whose mask holds the caller's bit. A further create method
// therefore needs one more row and no change to the loop.
struct CreateMethodRow
{
   const char *name;
   OVSL_ExtMethodHandler handler;
   int32_t argc;
   unsigned offeredBy; // bits of CreatingClass
};

// An enumerator of value 3 gives 1u << 3, which is 8, so masks can be joined with |. Enumerators
// must stay below the width of unsigned.
constexpr unsigned Bit(CreatingClass creatingClass)
{
   return 1u << static_cast<unsigned>(creatingClass);
}

constexpr unsigned INFRASTRUCTURE = Bit(CreatingClass::INFRASTRUCTURE);
constexpr unsigned FACILITY = Bit(CreatingClass::FACILITY);
constexpr unsigned EVERY_CREATING_CLASS =
    INFRASTRUCTURE | FACILITY | Bit(CreatingClass::POWER_DOMAIN) | Bit(CreatingClass::COOLING_ZONE) | Bit(CreatingClass::ROOM);

const CreateMethodRow s_createMethods[] = {
    {"createCollector", CreateNamedChildMethod<Collector>, 1, INFRASTRUCTURE},
    {"createContainer", CreateNamedChildMethod<Container>, 1, INFRASTRUCTURE | FACILITY},
    {"createFacility", CreateNamedChildMethod<Facility>, 1, INFRASTRUCTURE},
    {"createNode", CreateChildMethod<Node>, -1, EVERY_CREATING_CLASS},
    {"createRack", CreateChildMethod<Rack>, -1, EVERY_CREATING_CLASS},
    {"createSensor", CreateChildMethod<Sensor>, -1, EVERY_CREATING_CLASS},
    {"createRoom", CreateChildMethod<Room>, -1, INFRASTRUCTURE | FACILITY},
    {"createCoolingZone", CreateChildMethod<CoolingZone>, -1, FACILITY | Bit(CreatingClass::COOLING_ZONE)},
    {"createPowerDomain", CreateChildMethod<PowerDomain>, -1, FACILITY | Bit(CreatingClass::POWER_DOMAIN)},
};
} // namespace

void AddCreateMethods(std::unordered_map<OVSL_Identifier, OVSL_ExtMethod, OVSL_IdentifierHash> &methods, CreatingClass creatingClass)
{
   // A room matches only the three rows marked EVERY_CREATING_CLASS. emplace leaves an existing
   // entry as it is, so a method added earlier under the same name wins.
   for (const CreateMethodRow &row : s_createMethods)
      if ((row.offeredBy & Bit(creatingClass)) != 0)
         methods.emplace(OVSL_Identifier(row.name), OVSL_ExtMethod{row.handler, row.argc});
}
