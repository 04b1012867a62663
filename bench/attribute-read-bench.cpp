// Attribute reads of monitored objects from scripts: a million reads each
// of $object->ifName and $object->ifIndex on an interface, and of
// $node->vendor and a custom attribute on a node, in one script run per
// case (the loop in the script). In the same run, in alternating blocks,
// the same reads in Lua 5.4 of a userdata whose __index (a C function)
// answers the same names from string and integer fields. Each case's
// figure is the median of five blocks of thread CPU time; goal: every OVSL
// case within 2x Lua's time.
#include "bench-core-main.h"
#include "bench-script-reads.h"

#include <ovcore-classes-interface.h>
#include <ovcore-nodes-node.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// What the Lua side's userdata reads: the same values as the objects.
struct LuaObject
{
   std::string ifName;
   lua_Integer ifIndex;
   std::string vendor;
   std::string site;
};

int ObjectIndex(lua_State *L)
{
   const LuaObject &object = ScriptReadTarget<LuaObject>(L);
   const char *name = lua_tostring(L, 2);
   if (strcmp(name, "ifName") == 0)
      lua_pushlstring(L, object.ifName.data(), object.ifName.size());
   else if (strcmp(name, "ifIndex") == 0)
      lua_pushinteger(L, object.ifIndex);
   else if (strcmp(name, "vendor") == 0)
      lua_pushlstring(L, object.vendor.data(), object.vendor.size());
   else if (strcmp(name, "site") == 0)
      lua_pushlstring(L, object.site.data(), object.site.size());
   else
      return 0;
   return 1;
}
} // namespace

int BenchMain(int, char **)
{
   auto node = std::make_shared<Node>(L"core-switch", InetAddress::parse(L"10.1.1.1"), 0);
   node->setVendor(L"Example Networks");
   node->setCustomAttribute(L"site", SharedString(L"north campus"), 0, StateChange::SET);
   auto port = std::make_shared<Interface>(L"port 1", node->getId(), 0);
   port->setIfName(L"GigabitEthernet0/1");
   port->setIfIndex(10101);
   LuaObject luaObject{"GigabitEthernet0/1", 10101, "Example Networks", "north campus"};

   std::vector<ScriptReadCase> cases = {
       {"$object->ifName", L"for (i = 0; i < 1000000; i++) x = $object->ifName;",
        "local o = ...; local x; for i = 1, 1000000 do x = o.ifName end", port},
       {"$object->ifIndex", L"for (i = 0; i < 1000000; i++) x = $object->ifIndex;",
        "local o = ...; local x; for i = 1, 1000000 do x = o.ifIndex end", port},
       {"$node->vendor", L"for (i = 0; i < 1000000; i++) x = $node->vendor;",
        "local o = ...; local x; for i = 1, 1000000 do x = o.vendor end", node},
       {"$node->site (custom)", L"for (i = 0; i < 1000000; i++) x = $node->site;",
        "local o = ...; local x; for i = 1, 1000000 do x = o.site end", node},
   };
   return RunScriptReadCases(cases, ObjectIndex, &luaObject, nullptr);
}
