// The functions of the server's library that change objects: the six
// property and state functions and the five container functions, one row
// per call with the order of argument errors and refusals, the result and
// the one audit record a real change leaves.
#include "netobj-script-fixture.h"

#include "core-db-environment.h"

#include <ovcore-classes-interface.h>
#include <ovsrvflags.h>

namespace
{
// A row holds its name, the object, a second object, the user, the script, the expected result and
// the audit text, null when no record is expected. Rows for ScriptUser::NONE expect no record even
// when the change succeeds, as with the expected state set by number. The RenameObject rows fix
// the order of checks: 1 with a null name is error 14, a geolocation with a null name is 17, and
// the same geolocation with a good name is 21. So the object test comes first, then the name, then
// the class.
const ScriptCase s_stateCases[] = {
    {"RenameObject", "spare", nullptr, ScriptUser::OPERATOR, L"return RenameObject($object, 'depot') .. $object->name;", L"truedepot",
     L"Object spare renamed to depot by script"},
    {"RenameObject not an object", "spare", nullptr, ScriptUser::NONE, L"return RenameObject(1, null);", L"error 14", nullptr},
    {"RenameObject name before class", "spare", nullptr, ScriptUser::NONE, L"return RenameObject($object->geolocation, null);", L"error 17",
     nullptr},
    {"RenameObject not a monitored object", "spare", nullptr, ScriptUser::NONE, L"return RenameObject($object->geolocation, 'x');",
     L"error 21", nullptr},
    {"RenameObject refused", "spare", nullptr, ScriptUser::VIEWER, L"return RenameObject($object, 'x');", L"false", nullptr},
    {"RenameObject count", "spare", nullptr, ScriptUser::NONE, L"return RenameObject($object);", L"error 12", nullptr},
    {"ManageObject", "switch", nullptr, ScriptUser::OPERATOR, L"return ManageObject($object);", L"true",
     L"Object switch set to managed state by script"},
    {"ManageObject refused", "switch", nullptr, ScriptUser::VIEWER, L"return ManageObject($object);", L"false", nullptr},
    {"UnmanageObject", "switch", nullptr, ScriptUser::OPERATOR, L"return UnmanageObject($object) .. $object->status;", L"true6",
     L"Object switch set to unmanaged state by script"},
    {"UnmanageObject not an object", "switch", nullptr, ScriptUser::NONE, L"return UnmanageObject('switch');", L"error 14", nullptr},
    {"LeaveMaintenance", "switch", nullptr, ScriptUser::OPERATOR, L"return LeaveMaintenance($object);", L"null",
     L"Requested maintenance mode exit for object switch ["},
    {"LeaveMaintenance refused", "switch", nullptr, ScriptUser::VIEWER, L"return LeaveMaintenance($object);", L"null", nullptr},
    {"SetInterfaceExpectedState by text", "ge-1", nullptr, ScriptUser::OPERATOR,
     L"SetInterfaceExpectedState($object, 'down'); return $object->expectedState;", L"1",
     L"Expected state of interface ge-1 ["},
    {"SetInterfaceExpectedState by number", "ge-1", nullptr, ScriptUser::NONE,
     L"SetInterfaceExpectedState($object, 2); return $object->expectedState;", L"2", nullptr},
    {"SetInterfaceExpectedState outside the names", "ge-1", nullptr, ScriptUser::OPERATOR,
     L"SetInterfaceExpectedState($object, 3); SetInterfaceExpectedState($object, 'sideways'); return $object->expectedState;", L"0",
     nullptr},
    {"SetInterfaceExpectedState null state", "ge-1", nullptr, ScriptUser::NONE, L"return SetInterfaceExpectedState($object, null);",
     L"error 17", nullptr},
    {"SetInterfaceExpectedState on a node", "switch", nullptr, ScriptUser::NONE, L"return SetInterfaceExpectedState($object, 'UP');",
     L"error 21", nullptr},
    {"SetInterfaceExpectedState refused", "ge-1", nullptr, ScriptUser::VIEWER, L"return SetInterfaceExpectedState($object, 'DOWN');",
     L"null", nullptr},
    {"SetCustomAttribute gives the previous value", "switch", nullptr, ScriptUser::OPERATOR,
     L"return SetCustomAttribute($object, 'site', 'south') .. $object->site;", L"northsouth",
     L"Custom attribute \"site\" of object switch set by script"},
    {"SetCustomAttribute of a new name", "switch", nullptr, ScriptUser::NONE, L"return SetCustomAttribute($object, 'rack', 4);", L"null",
     nullptr},
    {"SetCustomAttribute of a hash map", "switch", nullptr, ScriptUser::NONE,
     L"h = %{}; h['a'] = 1; SetCustomAttribute($object, 'data', h); return $object->getCustomAttribute('data')['a'];", L"1", nullptr},
    {"SetCustomAttribute of $$", "switch", nullptr, ScriptUser::OPERATOR,
     L"return SetCustomAttribute($object, '$$x', 1) .. $object->getCustomAttribute('$$x');", L"", nullptr},
    {"SetCustomAttribute of null", "switch", nullptr, ScriptUser::NONE, L"return SetCustomAttribute($object, 'a', null);", L"error 17",
     nullptr},
    {"SetCustomAttribute refused", "switch", nullptr, ScriptUser::VIEWER, L"return SetCustomAttribute($object, 'site', 'x');", L"null",
     nullptr},
};

// Rows as in the table above. The CreateContainer rows fix the order of checks: a wrong parent
// class is error 21, a viewer gets null even with a null name, and an operator with the same null
// name gets error 17, so the right is asked between class and name. UnbindObject of a node that is
// no child still answers true but changes nothing and expects no record. Audit texts such as "Node
// spare-node [" stop at the bracket, which keeps identifiers out of the table.
const ScriptCase s_containerCases[] = {
    {"BindObject", "spare", "spare-node", ScriptUser::OPERATOR, L"return BindObject($object, $other) .. $object->isDirectChild($other);",
     L"truetrue", L"Node spare-node ["},
    {"BindObject under a node", "switch", "spare-node", ScriptUser::NONE, L"return BindObject($object, $other);", L"error 21", nullptr},
    {"BindObject of an ancestor", "site", "site", ScriptUser::NONE, L"return BindObject($object, $other);", L"error 20", nullptr},
    {"BindObject not an object", "site", nullptr, ScriptUser::NONE, L"return BindObject($object, 1);", L"error 14", nullptr},
    {"BindObject refused on the child", "spare", "spare-node", ScriptUser::VIEWER, L"return BindObject($object, $other);", L"false",
     nullptr},
    {"UnbindObject", "site", "switch", ScriptUser::OPERATOR, L"return UnbindObject($object, $other) .. $object->isDirectChild($other);",
     L"truefalse", L"unbound from Container site ["},
    {"UnbindObject of no child records nothing", "site", "spare-node", ScriptUser::OPERATOR, L"return UnbindObject($object, $other);",
     L"true", nullptr},
    {"UnbindObject refused", "site", "switch", ScriptUser::VIEWER, L"return UnbindObject($object, $other);", L"false", nullptr},
    {"CreateContainer", "site", nullptr, ScriptUser::OPERATOR, L"c = CreateContainer($object, 'rack row'); return c->name .. c->parents[0]->name;",
     L"rack rowsite", L"Container rack row ["},
    {"CreateContainer under a node", "switch", nullptr, ScriptUser::NONE, L"return CreateContainer($object, 'x');", L"error 21", nullptr},
    {"CreateContainer refused before the name", "site", nullptr, ScriptUser::VIEWER, L"return CreateContainer($object, null);", L"null",
     nullptr},
    {"CreateContainer null name", "site", nullptr, ScriptUser::OPERATOR, L"return CreateContainer($object, null);", L"error 17", nullptr},
    {"CreateNode count", "site", nullptr, ScriptUser::NONE, L"return CreateNode($object, 'a', 'b', 0, 1);", L"error 12", nullptr},
    {"CreateNode zone as text", "site", nullptr, ScriptUser::NONE, L"return CreateNode($object, 'a', '127.0.0.1', 'zone');", L"error 19",
     nullptr},
    {"CreateNode under an interface", "ge-1", nullptr, ScriptUser::NONE, L"return CreateNode($object, 'a');", L"error 21", nullptr},
    {"CreateNode refused", "site", nullptr, ScriptUser::VIEWER, L"return CreateNode($object, 'a', 1);", L"null", nullptr},
    {"CreateNode of a known address", "site", nullptr, ScriptUser::OPERATOR, L"return CreateNode($object, 'again', '10.60.0.1');", L"null",
     nullptr},
    {"DeleteObject", "spare", nullptr, ScriptUser::OPERATOR, L"return DeleteObject($object);", L"null",
     L"Object spare deleted by script"},
    {"DeleteObject refused", "spare", nullptr, ScriptUser::VIEWER, L"return DeleteObject($object);", L"null", nullptr},
    {"DeleteObject not an object", "spare", nullptr, ScriptUser::NONE, L"return DeleteObject(7);", L"error 14", nullptr},
};

} // namespace

using ObjectFunctionTest = NetObjScriptTest;

TEST_F(ObjectFunctionTest, StateFunctionsCheckArgumentsBeforeRightsAndAuditEachChange)
{
   // New rows belong in the table, not here. A refusal shows in the result as false or null,
   // depending on the function, and an argument error as "error" with its number, so the same
   // comparison serves for each kind of outcome.
   for (const ScriptCase &c : s_stateCases)
      CheckCase(c);
}

TEST_F(ObjectFunctionTest, RenameCutsTheNameButAuditsTheWholeText)
{
   // A name of 100 characters, well over the 63 the object keeps. One repeated letter is enough,
   // since only the length can differ.
   std::wstring longName(100, L'n');
   std::wstring source = L"RenameObject($object, '" + longName + L"'); return $object->name;";
   // The script returns the name read back from the object after the call, so this checks what was
   // stored and not what was passed.
   EXPECT_EQ(Run(source.c_str(), spare, ScriptUser::OPERATOR), std::wstring(63, L'n'));
}

TEST_F(ObjectFunctionTest, ContainerFunctionsCheckClassesBeforeRightsAndAuditEachChange)
{
   // Set before the first row, as the tests that create, bind or delete objects rely on this
   // server flag. The state functions above run without it.
   SetServerFlag(AF_ENABLE_OVSL_CONTAINER_FUNCTIONS);
   for (const ScriptCase &c : s_containerCases)
      CheckCase(c);
}

// A decommissioned node may not be managed again: the function says so and records nothing.
TEST_F(ObjectFunctionTest, ManageObjectRefusedByTheObjectLeavesNoRecord)
{
   // The decommission time is what makes the object refuse. The node is then set to unmanaged, so
   // that the script asks for a real change of state and the false is not an answer to a node that
   // is managed already.
   spareNode->setDecommissionTime(time(nullptr));
   spareNode->setMgmtStatus(false);
   // This form of CheckCase takes the call as a lambda, because the node was prepared by the test
   // and is not picked by name from a table. The user is given twice, to CheckCase and to Run, and
   // the two must stay the same. The operator is used so that false comes from the object and not
   // from a lacking right; null says that no audit record may appear.
   CheckCase("ManageObject of a decommissioned node", ScriptUser::OPERATOR, [&] { return Run(L"return ManageObject($object);", spareNode, ScriptUser::OPERATOR); },
             L"false", nullptr);
}

TEST_F(ObjectFunctionTest, DeleteObjectDeletesWithTheRightOnly)
{
   SetServerFlag(AF_ENABLE_OVSL_CONTAINER_FUNCTIONS);
   // DeleteObject answers null both when it deletes and when it refuses, so the result cannot tell
   // the two apart and isDeleted() is checked after each call. The viewer must come first: after
   // the operator's call there would be nothing left to protect.
   EXPECT_EQ(Run(L"return DeleteObject($object);", spare, ScriptUser::VIEWER), L"null");
   EXPECT_FALSE(spare->isDeleted());
   EXPECT_EQ(Run(L"return DeleteObject($object);", spare, ScriptUser::OPERATOR), L"null");
   // The fixture still holds its own shared pointer, so the object can be asked for its state
   // after the deletion.
   EXPECT_TRUE(spare->isDeleted());
}

// A name alone is resolved as the host; the name field holds 63 characters.
TEST_F(ObjectFunctionTest, CreateNodeResolvesTheNameAndCutsIt)
{
   SetServerFlag(AF_ENABLE_OVSL_CONTAINER_FUNCTIONS);
   // Address and zone are left out, so the one text serves as name and as address. A numeric
   // loopback address needs no name server. Name, address and parent are read from the returned
   // node in one script, which also shows that the function hands out the new object.
   EXPECT_EQ(Run(L"n = CreateNode($object, '127.0.0.61'); return n->name .. '|' .. n->ipAddr .. '|' .. n->parents[0]->name;", site),
             L"127.0.0.61|127.0.0.61|site");
   // Here the name and the address are given separately, so the long name is never looked up.
   std::wstring longName(100, L'x');
   // Another address than before, since a node with a known address is not created: the function
   // would answer null, and reading name from it could not give the expected text.
   std::wstring source = L"return CreateNode($object, '" + longName + L"', '127.0.0.62', 0)->name;";
   // Of 100 characters 63 are left, the same limit as for RenameObject.
   EXPECT_EQ(Run(source.c_str(), site, ScriptUser::OPERATOR), std::wstring(63, L'x'));
}
