// The library functions that read custom attributes and walk the tree, put
// objects into maintenance, count and cancel scheduled tasks, calculate
// downtime, notify the user support application, translate event names
// and expand text: one row per call with the order of argument errors and
// refusals, the result and the one audit record a change leaves.
#include "log-capture.h"
#include "netobj-script-fixture.h"
#include "object-script-run.h"

#include <ovcore-events-event-script.h>
#include <ovcore-events-event.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-script-objects-security.h>

#include <ovsl-vm.h>

namespace
{
// The expected errors fix the order of the checks: a null name is error 17 even when the first
// argument is an object of the wrong class. GetNodeInterfaces joins the first name and the size,
// so "ge-1" and 1 read "ge-11". Deleting '$$timeZone' as an attribute answers without an error but
// leaves the zone at UTC, and the one record expected there belongs to setTimeZone. An index that
// is not found gives null, while a container, which has no interfaces to search, gives error 21.
const ScriptCase s_navigationCases[] = {
    {"GetCustomAttribute", "switch", nullptr, ScriptUser::VIEWER, L"return GetCustomAttribute($object, 'site');", L"north", nullptr},
    {"GetCustomAttribute of true", "switch", nullptr, ScriptUser::NONE,
     L"$object->setCustomAttribute('flag', 'true'); return typeof(GetCustomAttribute($object, 'flag'));", L"boolean", nullptr},
    {"GetCustomAttribute of none", "switch", nullptr, ScriptUser::NONE, L"return GetCustomAttribute($object, 'none');", L"null", nullptr},
    {"GetCustomAttribute name before class", "switch", nullptr, ScriptUser::NONE, L"return GetCustomAttribute($object->geolocation, null);",
     L"error 17", nullptr},
    {"GetCustomAttribute not an object", "switch", nullptr, ScriptUser::NONE, L"return GetCustomAttribute('switch', 'site');", L"error 14",
     nullptr},
    {"DeleteCustomAttribute", "switch", nullptr, ScriptUser::OPERATOR,
     L"DeleteCustomAttribute($object, 'site'); return $object->getCustomAttribute('site');", L"null",
     L"Custom attribute \"site\" of object switch deleted by script"},
    {"DeleteCustomAttribute of none", "switch", nullptr, ScriptUser::OPERATOR, L"return DeleteCustomAttribute($object, 'none');", L"null",
     nullptr},
    {"DeleteCustomAttribute of $$", "switch", nullptr, ScriptUser::OPERATOR,
     L"$object->setTimeZone('UTC'); a = DeleteCustomAttribute($object, '$$timeZone'); return $object->timeZone;", L"UTC",
     L"Time zone of object switch changed by script"},
    {"DeleteCustomAttribute refused", "switch", nullptr, ScriptUser::VIEWER, L"return DeleteCustomAttribute($object, 'site');", L"null",
     nullptr},
    {"GetInterfaceName", "switch", nullptr, ScriptUser::VIEWER, L"return GetInterfaceName($object, 1);", L"ge-1", nullptr},
    {"GetInterfaceName of no index", "switch", nullptr, ScriptUser::NONE, L"return GetInterfaceName($object, 9);", L"null", nullptr},
    {"GetInterfaceName index as text", "switch", nullptr, ScriptUser::NONE, L"return GetInterfaceName($object, 'one');", L"error 19", nullptr},
    {"GetInterfaceName of a container", "site", nullptr, ScriptUser::NONE, L"return GetInterfaceName($object, 1);", L"error 21", nullptr},
    {"GetInterfaceObject", "switch", nullptr, ScriptUser::VIEWER, L"return GetInterfaceObject($object, 1)->name;", L"ge-1", nullptr},
    {"GetNodeInterfaces", "switch", nullptr, ScriptUser::VIEWER, L"a = GetNodeInterfaces($object); return a[0]->name .. a->size;", L"ge-11",
     nullptr},
    {"GetNodeParents", "switch", nullptr, ScriptUser::NONE, L"return GetNodeParents($object)[0]->name;", L"site", nullptr},
    {"GetNodeTemplates of none", "switch", nullptr, ScriptUser::NONE, L"return GetNodeTemplates($object)->size;", L"0", nullptr},
    {"GetNodeTemplates of an interface", "ge-1", nullptr, ScriptUser::NONE, L"return GetNodeTemplates($object);", L"error 21", nullptr},
    {"GetObjectParents of an interface", "ge-1", nullptr, ScriptUser::NONE, L"return GetObjectParents($object)[0]->name;", L"switch",
     nullptr},
    {"GetObjectChildren", "site", nullptr, ScriptUser::VIEWER, L"return GetObjectChildren($object)[0]->name;", L"switch", nullptr},
    {"GetObjectChildren of none", "spare", nullptr, ScriptUser::NONE, L"return GetObjectChildren($object)->size;", L"0", nullptr},
};

// A refused call answers null here, unlike the "false" of many object methods. CalculateDowntime
// takes an object or its identifier, but a name is error 14. The identifier 4000000000 is above
// the signed 32-bit limit of 2147483647 and still fits 32 unsigned bits, so it must be read as a
// plain unknown identifier. The notification's start 1.7 shows that a real number passes as a time
// where text is error 19. EnterMaintenance leaves the switch in maintenance, and no later row
// takes it out.
const ScriptCase s_bookkeepingCases[] = {
    {"EnterMaintenance", "switch", nullptr, ScriptUser::OPERATOR, L"EnterMaintenance($object, 42); return $object->isInMaintenanceMode;",
     L"true", L"Requested maintenance mode enter for object switch ["},
    {"EnterMaintenance refused", "switch", nullptr, ScriptUser::VIEWER, L"return EnterMaintenance($object);", L"null", nullptr},
    {"EnterMaintenance count", "switch", nullptr, ScriptUser::NONE, L"return EnterMaintenance();", L"error 12", nullptr},
    {"EnterMaintenance comments before class", "switch", nullptr, ScriptUser::NONE, L"return EnterMaintenance($object->geolocation, null);",
     L"error 17", nullptr},
    {"CountScheduledTasksByKey", "switch", nullptr, ScriptUser::NONE, L"return CountScheduledTasksByKey('no such key');", L"0", nullptr},
    {"CancelScheduledTasksByKey of none", "switch", nullptr, ScriptUser::NONE, L"return CancelScheduledTasksByKey('no such key');", L"0",
     nullptr},
    {"CancelScheduledTasksByKey takes text", "switch", nullptr, ScriptUser::NONE, L"return CancelScheduledTasksByKey(null);", L"error 17",
     nullptr},
    {"CalculateDowntime start as text", "switch", nullptr, ScriptUser::NONE, L"return CalculateDowntime($object, 'tag', 'zero', 10);",
     L"error 19", nullptr},
    {"CalculateDowntime object as text", "switch", nullptr, ScriptUser::NONE, L"return CalculateDowntime('switch', 'tag', 0, 10);",
     L"error 14", nullptr},
    {"CalculateDowntime of no object", "switch", nullptr, ScriptUser::NONE, L"return CalculateDowntime(4000000000, 'tag', 0, 10);", L"null",
     nullptr},
    {"CalculateDowntime of nothing down", "switch", nullptr, ScriptUser::NONE, L"return CalculateDowntime($object->id, 'tag', 0, 10);",
     L"null", nullptr},
    {"CreateUserAgentNotification count", "switch", nullptr, ScriptUser::NONE, L"return CreateUserAgentNotification($object, 'm', 1);",
     L"error 12", nullptr},
    {"CreateUserAgentNotification of a real start", "switch", nullptr, ScriptUser::NONE,
     L"return CreateUserAgentNotification($object, 'reboot', 1.7, 2000000000) > 0;", L"true", nullptr},
    {"CreateUserAgentNotification refused", "switch", nullptr, ScriptUser::VIEWER,
     L"return CreateUserAgentNotification($object, 'reboot', 1, 2);", L"null", nullptr},
    {"CreateUserAgentNotification time as text", "switch", nullptr, ScriptUser::NONE,
     L"return CreateUserAgentNotification($object, 'reboot', 'soon', 2);", L"error 19", nullptr},
};

// The two lookups report a miss differently: a code without an event gives null, a name without
// one gives 0. GetEventParameter checks the class before the name, so a node with a null name is
// error 21 and not 17, the reverse of GetCustomAttribute. In ExpandString the name and the site
// attribute of the switch turn '%n at %{site}' into "switch at north".
const ScriptCase s_eventTextCases[] = {
    {"EventNameFromCode as text", "switch", nullptr, ScriptUser::NONE, L"return EventNameFromCode('one');", L"error 19", nullptr},
    {"EventNameFromCode of none", "switch", nullptr, ScriptUser::NONE, L"return EventNameFromCode(3999999);", L"null", nullptr},
    {"EventCodeFromName of none", "switch", nullptr, ScriptUser::NONE, L"return EventCodeFromName('NO_SUCH_EVENT');", L"0", nullptr},
    {"EventCodeFromName of no code", "switch", nullptr, ScriptUser::NONE, L"return EventCodeFromName('3999999');", L"0", nullptr},
    {"GetEventParameter of a node", "switch", nullptr, ScriptUser::NONE, L"return GetEventParameter($object, null);", L"error 21", nullptr},
    {"GetEventParameter not an object", "switch", nullptr, ScriptUser::NONE, L"return GetEventParameter(1, 'a');", L"error 14", nullptr},
    {"ExpandString for an object", "switch", nullptr, ScriptUser::VIEWER, L"return ExpandString('%n at %{site}', $object);",
     L"switch at north", nullptr},
    {"ExpandString of null object", "switch", nullptr, ScriptUser::NONE, L"return ExpandString('%n', null);", L"error 14", nullptr},
    {"ExpandString with no event", "switch", nullptr, ScriptUser::NONE, L"return ExpandString('%n', $object, $object);", L"error 14",
     nullptr},
    {"ExpandString count", "switch", nullptr, ScriptUser::NONE, L"return ExpandString();", L"error 12", nullptr},
};
} // namespace

using LibraryFunctionTest = NetObjScriptTest;

TEST_F(LibraryFunctionTest, NavigationFunctionsCheckArgumentsBeforeClassesAndRights)
{
   // All rows run within one test, and one of them deletes the attribute 'site' of the switch. A
   // new row that needs its value "north" belongs above that one.
   for (const ScriptCase &c : s_navigationCases)
      CheckCase(c);
}

// The right is asked of what is handed out: the interface, or each child.
TEST_F(LibraryFunctionTest, NavigationHandsOutOnlyReadableObjects)
{
   // Takes the viewer's access away from the switch alone; the access to its interface stays as it
   // was.
   node->setUserAccess(s_viewer, 0);
   EXPECT_EQ(Run(L"return GetInterfaceObject($object, 1)->name;", node, ScriptUser::VIEWER), L"ge-1");
   // The same interface that was just handed out as an object gives no name here, because this
   // function asks for the right on the node.
   EXPECT_EQ(Run(L"return GetInterfaceName($object, 1);", node, ScriptUser::VIEWER), L"null");
   // An unreadable child is left out of the list and the call itself succeeds, so the answer is an
   // empty array.
   EXPECT_EQ(Run(L"return GetObjectChildren($object)->size;", site, ScriptUser::VIEWER), L"0");
   // Here the node itself is checked before the list is made, so the answer is null and not an
   // empty array.
   EXPECT_EQ(Run(L"return GetNodeInterfaces($object);", node, ScriptUser::VIEWER), L"null");
}

TEST_F(LibraryFunctionTest, BookkeepingFunctionsCheckArgumentsBeforeClassesAndRights)
{
   // The rows run in table order on one tree, so what one row changes can be seen by the rows
   // after it.
   for (const ScriptCase &c : s_bookkeepingCases)
      CheckCase(c);
}

// Without the right to all scheduled tasks nothing is cancelled, and the answer is a count of 0.
TEST_F(LibraryFunctionTest, CancelScheduledTasksRefusedWithoutTheSystemRight)
{
   // Has to exist before the call, as it can only hold lines written while it is there.
   LogCapture log(7);
   EXPECT_EQ(Run(L"return CancelScheduledTasksByKey('key');", node, ScriptUser::VIEWER), L"0");
   // An answer of 0 also means that no task has the key, so only this line shows that the call was
   // refused. The access asked for is bit 32, 0x100000000, which needs a 64-bit mask to survive.
   EXPECT_TRUE(log.contains(L"OVSL access validation failed (subsystem=1 requiredAccess=0000000100000000)"));
}

TEST_F(LibraryFunctionTest, EventTextFunctionsCheckTheirArguments)
{
   for (const ScriptCase &c : s_eventTextCases)
      CheckCase(c);
}

TEST_F(LibraryFunctionTest, EventParametersAreFoundInAnyLetterCaseFirstOneFirst)
{
   // The script is given the address of this event, so it has to stay alive until the last run
   // below has ended.
   Event event;
   // The two names differ only in the case of one letter, and the 'DISK' asked for below equals
   // neither of them exactly. The first one added must win, which gives "sda".
   event.addParameter(L"Disk", L"sda");
   event.addParameter(L"disk", L"sdb");
   // The bar separates the two answers. The unknown parameter adds nothing after it, so the whole
   // text is "sda|".
   std::wstring result = RunObjectScript(L"return GetEventParameter($event, 'DISK') .. '|' .. GetEventParameter($event, 'none');", node,
                                         nullptr, [&event](OVSL_VM *vm) { SetEventScriptGlobal(vm, &event); });
   EXPECT_EQ(result, L"sda|");
   // The event goes in as the third argument and feeds %<Disk>, while %n still takes the name of
   // the object in the second: "switch: sda".
   result = RunObjectScript(L"return ExpandString('%n: %<Disk>', $object, $event);", node, nullptr,
                            [&event](OVSL_VM *vm) { SetEventScriptGlobal(vm, &event); });
   EXPECT_EQ(result, L"switch: sda");
}

TEST_F(LibraryFunctionTest, ExpandStringRefusedWithoutReadOnItsObject)
{
   // With read access the viewer gets the text expanded, as in the table above. Without it the
   // whole call gives null, even though '%n' would show no more than the object's name.
   node->setUserAccess(s_viewer, 0);
   EXPECT_EQ(Run(L"return ExpandString('%n', $object);", node, ScriptUser::VIEWER), L"null");
}
