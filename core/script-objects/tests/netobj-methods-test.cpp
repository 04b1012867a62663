// Every method of the script class "NetObj", one row per call: the good
// call, the argument errors with their codes, the refusal of a user without
// the right (false or null, the security line, no audit record) and the
// audit text of a call that changes something.
#include "netobj-script-fixture.h"

#include "core-db-environment.h"

#include <ovcore-objects-binding.h>

namespace
{
// The rows below fill this struct by position, so a new field in the middle would shift the values
// of all of them; add one at the end or change the rows with it. The first field only names the
// row, the next four describe the call, and the last two are what CheckCase compares: the result
// as text and the audit record. Both matter, since several methods give null on success and also
// when there was nothing to do, as the two unbind rows show, and only the audit text tells these
// apart.
struct MethodCase
{
   // Goes to CheckCase with the result, to tell which row is meant. All rows run inside one test,
   // so the test's name alone would not show it; keep the texts distinct.
   const char *what;
   // A name and not a pointer, because the table is a constant at namespace scope and exists
   // before a test has created its objects. Named turns it into the object when the row runs, so
   // it has to be a name that the fixture knows. Note that "spare" is a container and "spare-node"
   // a node.
   const char *on;
   // Looked up by Named like the object of the call. With null no lookup is made and Run gets a
   // null pointer, so such a row must not use $other in its source. It may be the same name as the
   // object itself: "bind into itself" passes site twice and expects error 20.
   const char *other; // "$other", or null
   // The rows show three kinds of caller. OPERATOR may change objects and leaves an audit record.
   // VIEWER is refused changes but may still read, as in the rows for getCustomAttribute, isChild
   // and expandString. NONE passes the rights check too, but its changes leave no record:
   // "setTimeZone cleared" changes the object twice and expects none. Choose NONE for argument
   // errors and for results that have nothing to do with rights, and OPERATOR where the audit text
   // is the point.
   ScriptUser user;
   // Many sources join the call's result with a later read, so that one text shows both the return
   // value and the effect. "setCustomAttribute gives the previous value" returns north from the
   // call and then reads south, which makes "northsouth". A null adds nothing to the text: unbind
   // gives null and isDirectChild gives false afterwards, so the row expects just "false". Where
   // the return value is of no interest, the call stands as a statement of its own and only the
   // read is returned.
   const wchar_t *source;
   // Either the returned value as text or "error" and the code with which the script ended. In
   // these rows 12 stands for a wrong number of arguments, 14 for a value that is not an object,
   // 17 for one that cannot be taken as text, 19 for one that is not a number, 21 for an object of
   // the wrong class and 30 for an unknown method. A refused user is no script error, so such rows
   // expect false or null here.
   const wchar_t *expected;
   // Several texts stop at an opening bracket, as in "Node switch [", so that the row does not
   // depend on what follows the name. Null is right for three kinds of row: a call that was
   // refused or failed, a call by NONE, and a call by OPERATOR that found nothing to change, such
   // as setting an empty time zone to null.
   const wchar_t *audit; // a text of the one record expected; null: none
};

// Pairs of rows pin down the order of the checks. On switch, bind(1) gives error 21 to NONE but
// false to VIEWER, so the right is checked before the argument; enterMaintenance(1, 2) gives error
// 12 and false in the same way. Two methods differ: bind() without arguments gives error 12 even
// to VIEWER, so its count comes before the right, and createUserAgentNotification reports a bad
// argument to VIEWER with error 19 and refuses only a well-formed call, with null. Swapping checks
// in a method breaks these rows although each check still works.
const MethodCase s_cases[] = {
    // binding and relations
    {"bind", "site", "spare-node", ScriptUser::OPERATOR, L"return $object->bind($other);", L"true", L"Node spare-node ["},
    {"bind needs a container", "switch", nullptr, ScriptUser::NONE, L"return $object->bind(1);", L"error 21", nullptr},
    {"bind takes an object", "site", nullptr, ScriptUser::NONE, L"return $object->bind(1);", L"error 14", nullptr},
    {"bind takes a monitored object", "site", nullptr, ScriptUser::NONE, L"return $object->bind($object->geolocation);", L"error 21", nullptr},
    {"bind into itself", "site", "site", ScriptUser::NONE, L"return $object->bind($other);", L"error 20", nullptr},
    {"bind count", "site", nullptr, ScriptUser::VIEWER, L"return $object->bind();", L"error 12", nullptr},
    {"bind refused first", "switch", nullptr, ScriptUser::VIEWER, L"return $object->bind(1);", L"false", nullptr},
    {"bindTo", "spare-node", "spare", ScriptUser::OPERATOR, L"return $object->bindTo($other);", L"true", L"bound to Container spare ["},
    {"bindTo needs a container parent", "spare-node", "switch", ScriptUser::NONE, L"return $object->bindTo($other);", L"error 21", nullptr},
    {"unbind", "site", "switch", ScriptUser::OPERATOR, L"return $object->unbind($other) .. $object->isDirectChild($other);", L"false",
     L"Node switch ["},
    {"unbind of no child records nothing", "site", "spare-node", ScriptUser::OPERATOR, L"return $object->unbind($other);", L"null", nullptr},
    {"unbindFrom", "switch", "site", ScriptUser::OPERATOR, L"return $object->unbindFrom($other);", L"null", L"unbound from Container site ["},
    {"unbindFrom refused", "switch", "site", ScriptUser::VIEWER, L"return $object->unbindFrom($other);", L"false", nullptr},
    {"isChild and isDirectChild", "site", "ge-1", ScriptUser::VIEWER, L"return $object->isChild($other) .. $object->isDirectChild($other);",
     L"truefalse", nullptr},
    {"isParent and isDirectParent", "ge-1", "site", ScriptUser::NONE, L"return $object->isParent($other) .. $object->isDirectParent($other);",
     L"truefalse", nullptr},
    {"isChild takes an object", "site", nullptr, ScriptUser::NONE, L"return $object->isChild(1);", L"error 14", nullptr},
    // forced polls
    {"forceStatusPoll of an object not polled", "subnet", nullptr, ScriptUser::NONE, L"return $object->forceStatusPoll();", L"false",
     nullptr},
    {"forceMapUpdatePoll not taken", "site", nullptr, ScriptUser::NONE, L"return $object->forceMapUpdatePoll();", L"false", nullptr},
    {"forceTopologyPoll refused", "switch", nullptr, ScriptUser::VIEWER, L"return $object->forceTopologyPoll();", L"false", nullptr},
    {"forceAutobindPoll count", "site", nullptr, ScriptUser::NONE, L"return $object->forceAutobindPoll(1);", L"error 12", nullptr},
    // custom attributes
    {"getCustomAttribute", "switch", nullptr, ScriptUser::VIEWER, L"return $object->getCustomAttribute('site');", L"north", nullptr},
    {"getCustomAttribute hides $$", "switch", nullptr, ScriptUser::NONE,
     L"$object->setTimeZone('UTC'); return $object->getCustomAttribute('$$timeZone');", L"null", nullptr},
    {"getCustomAttribute takes text", "switch", nullptr, ScriptUser::NONE, L"return $object->getCustomAttribute(null);", L"error 17", nullptr},
    {"setCustomAttribute gives the previous value", "switch", nullptr, ScriptUser::OPERATOR,
     L"return $object->setCustomAttribute('site', 'south') .. $object->site;", L"northsouth", L"Custom attribute \"site\" of object switch set"},
    {"setCustomAttribute 'true' reads as boolean", "switch", nullptr, ScriptUser::NONE,
     L"$object->setCustomAttribute('a', 'true'); return typeof($object->getCustomAttribute('a'));", L"boolean", nullptr},
    {"setCustomAttribute of an array", "switch", nullptr, ScriptUser::NONE,
     L"$object->setCustomAttribute('a', [1, 2]); return $object->getCustomAttribute('a')[1];", L"2", nullptr},
    {"setCustomAttribute $$", "switch", nullptr, ScriptUser::OPERATOR, L"return $object->setCustomAttribute('$$timeZone', 'x');", L"false",
     nullptr},
    {"setCustomAttribute count", "switch", nullptr, ScriptUser::NONE, L"return $object->setCustomAttribute('a');", L"error 12", nullptr},
    {"setCustomAttribute name", "switch", nullptr, ScriptUser::NONE, L"return $object->setCustomAttribute(null, 1);", L"error 17", nullptr},
    {"setCustomAttribute null value", "switch", nullptr, ScriptUser::NONE, L"return $object->setCustomAttribute('a', null);", L"error 17",
     nullptr},
    {"setCustomAttribute other object", "switch", nullptr, ScriptUser::OPERATOR, L"return $object->setCustomAttribute('a', $object);",
     L"error 34", nullptr},
    {"setCustomAttribute refused", "switch", nullptr, ScriptUser::VIEWER, L"return $object->setCustomAttribute(1);", L"false", nullptr},
    {"deleteCustomAttribute", "switch", nullptr, ScriptUser::OPERATOR, L"return $object->deleteCustomAttribute('site') .. $object?.site;",
     L"north", L"Custom attribute \"site\" of object switch deleted by script"},
    {"deleteCustomAttribute of none", "switch", nullptr, ScriptUser::OPERATOR, L"return $object->deleteCustomAttribute('none');", L"null",
     nullptr},
    {"deleteCustomAttribute $$", "switch", nullptr, ScriptUser::OPERATOR,
     L"$object->setTimeZone('UTC'); return $object->deleteCustomAttribute('$$timeZone') .. $object->timeZone;", L"UTC",
     L"Time zone of object switch changed by script"},
    // properties
    {"rename", "switch", nullptr, ScriptUser::OPERATOR, L"$object->rename('core'); return $object->name;", L"core",
     L"Object switch renamed to core by script"},
    {"rename refused before its argument", "switch", nullptr, ScriptUser::VIEWER, L"return $object->rename($object);", L"false", nullptr},
    {"rename takes text", "switch", nullptr, ScriptUser::NONE, L"return $object->rename(null);", L"error 17", nullptr},
    {"setAlias", "switch", nullptr, ScriptUser::OPERATOR, L"$object->setAlias('sw'); return $object->alias;", L"sw",
     L"Alias of object switch changed by script"},
    {"setNameOnMap", "switch", nullptr, ScriptUser::OPERATOR, L"$object->setNameOnMap('sw-1'); return $object->nameOnMap;", L"sw-1",
     L"Name on map of object switch changed by script"},
    {"setComments Markdown once", "switch", nullptr, ScriptUser::NONE,
     L"$object->setComments('text', true); $object->setComments($object->comments, true); return $object->comments;", L"{\x7F}text",
     nullptr},
    {"setComments marker taken away", "switch", nullptr, ScriptUser::NONE,
     L"$object->setComments('text', 'no'); $object->setComments($object->comments, false); return $object->comments;", L"text", nullptr},
    {"setComments audited", "switch", nullptr, ScriptUser::OPERATOR, L"return $object->setComments(null);", L"null",
     L"Comments of object switch changed by script"},
    {"setComments count", "switch", nullptr, ScriptUser::NONE, L"return $object->setComments();", L"error 12", nullptr},
    {"setComments refused", "switch", nullptr, ScriptUser::VIEWER, L"return $object->setComments();", L"false", nullptr},
    {"setCategory unknown", "switch", nullptr, ScriptUser::OPERATOR, L"return $object->setCategory('no such');", L"false", nullptr},
    {"setCategory takes text", "switch", nullptr, ScriptUser::NONE, L"return $object->setCategory(null);", L"error 17", nullptr},
    {"setGeoLocation", "switch", nullptr, ScriptUser::OPERATOR,
     L"$object->setGeoLocation(new GeoLocation(10, 20)); return $object->geolocation->latitude;", L"10.0",
     L"Geolocation of object switch set to"},
    {"setGeoLocation takes a GeoLocation", "switch", nullptr, ScriptUser::NONE, L"return $object->setGeoLocation($object);", L"error 21",
     nullptr},
    {"setGeoLocation takes an object", "switch", nullptr, ScriptUser::NONE, L"return $object->setGeoLocation(1);", L"error 14", nullptr},
    {"clearGeoLocation", "switch", nullptr, ScriptUser::OPERATOR, L"return $object->clearGeoLocation();", L"null",
     L"Geolocation of object switch cleared by script"},
    {"setMapImage cleared", "switch", nullptr, ScriptUser::OPERATOR, L"return $object->setMapImage(null) .. $object->mapImage;",
     L"true00000000-0000-0000-0000-000000000000", L"Map image of object switch set to"},
    {"setMapImage of no image", "switch", nullptr, ScriptUser::OPERATOR, L"return $object->setMapImage('no such');", L"false", nullptr},
    {"setMapImage takes text", "switch", nullptr, ScriptUser::NONE, L"return $object->setMapImage($object);", L"error 17", nullptr},
    {"setPostalAddress", "switch", nullptr, ScriptUser::OPERATOR,
     L"$object->setPostalAddress('LV', null, 'Riga', null, 'Iela 1', 'LV-1050'); return $object->city .. '|' .. $object->region;",
     L"Riga|", L"Postal address of object switch changed by script"},
    {"setPostalAddress takes text", "switch", nullptr, ScriptUser::NONE, L"return $object->setPostalAddress('LV', [], null, null, null, null);",
     L"error 17", nullptr},
    {"setStatusCalculation", "switch", nullptr, ScriptUser::OPERATOR, L"return $object->setStatusCalculation(3, 1, 2, 3, 4);", L"1",
     L"Status calculation method of object switch set to 3 by script"},
    {"setStatusCalculation unknown method", "switch", nullptr, ScriptUser::OPERATOR, L"return $object->setStatusCalculation(7);", L"0",
     nullptr},
    {"setStatusCalculation parameter missing", "switch", nullptr, ScriptUser::NONE, L"return $object->setStatusCalculation(2);", L"error 12",
     nullptr},
    {"setStatusCalculation method not a number", "switch", nullptr, ScriptUser::NONE, L"return $object->setStatusCalculation('one');",
     L"error 19", nullptr},
    {"setStatusPropagation", "switch", nullptr, ScriptUser::OPERATOR, L"return $object->setStatusPropagation(2, 1);", L"1",
     L"Status propagation method of object switch set to 2 by script"},
    {"setStatusPropagation parameters missing", "switch", nullptr, ScriptUser::NONE, L"return $object->setStatusPropagation(4, 1, 2, 3);",
     L"error 12", nullptr},
    {"setStatusPropagation parameter not a number", "switch", nullptr, ScriptUser::NONE, L"return $object->setStatusPropagation(3, 'x');",
     L"error 19", nullptr},
    {"setStatusPropagation refused", "switch", nullptr, ScriptUser::VIEWER, L"return $object->setStatusPropagation();", L"false", nullptr},
    {"setTimeZone", "switch", nullptr, ScriptUser::OPERATOR, L"return $object->setTimeZone('UTC') .. $object->timeZone;", L"trueUTC",
     L"Time zone of object switch changed by script"},
    {"setTimeZone cleared", "switch", nullptr, ScriptUser::NONE,
     L"$object->setTimeZone('UTC'); return $object->setTimeZone('') .. ($object->timeZone == null);", L"truetrue", nullptr},
    {"setTimeZone unchanged records nothing", "switch", nullptr, ScriptUser::OPERATOR, L"return $object->setTimeZone(null);", L"true",
     nullptr},
    {"setTimeZone refused by the object", "switch", nullptr, ScriptUser::OPERATOR, L"return $object->setTimeZone('No/Such/Zone');", L"false",
     nullptr},
    {"setTimeZone count", "switch", nullptr, ScriptUser::NONE, L"return $object->setTimeZone('UTC', null, 1);", L"error 12", nullptr},
    // maintenance, management, deletion and the rest
    {"enterMaintenance", "switch", nullptr, ScriptUser::OPERATOR, L"$object->enterMaintenance('disk'); return $object->isInMaintenanceMode;",
     L"true", L"Requested maintenance mode enter for object switch ["},
    {"enterMaintenance count", "switch", nullptr, ScriptUser::NONE, L"return $object->enterMaintenance(1, 2);", L"error 12", nullptr},
    {"enterMaintenance takes text", "switch", nullptr, ScriptUser::NONE, L"return $object->enterMaintenance(null);", L"error 17", nullptr},
    {"enterMaintenance refused", "switch", nullptr, ScriptUser::VIEWER, L"return $object->enterMaintenance(1, 2);", L"false", nullptr},
    {"leaveMaintenance", "switch", nullptr, ScriptUser::OPERATOR, L"return $object->leaveMaintenance();", L"null",
     L"Requested maintenance mode exit for object switch ["},
    {"writeMaintenanceJournal", "switch", nullptr, ScriptUser::OPERATOR, L"return $object->writeMaintenanceJournal('fan swapped');", L"true",
     L"Maintenance journal record for object switch added by script"},
    {"writeMaintenanceJournal takes text", "switch", nullptr, ScriptUser::NONE, L"return $object->writeMaintenanceJournal(null);",
     L"error 17", nullptr},
    {"writeMaintenanceJournal refused", "switch", nullptr, ScriptUser::VIEWER, L"return $object->writeMaintenanceJournal(null);", L"false",
     nullptr},
    {"readMaintenanceJournal", "switch", nullptr, ScriptUser::NONE,
     L"$object->writeMaintenanceJournal('x'); return $object->readMaintenanceJournal()[0]->description;", L"x", nullptr},
    {"readMaintenanceJournal count", "switch", nullptr, ScriptUser::NONE, L"return $object->readMaintenanceJournal(1, 2, 3);", L"error 12",
     nullptr},
    {"readMaintenanceJournal takes numbers", "switch", nullptr, ScriptUser::NONE, L"return $object->readMaintenanceJournal('one');",
     L"error 19", nullptr},
    {"manage", "switch", nullptr, ScriptUser::OPERATOR, L"return $object->manage();", L"null",
     L"Object switch set to managed state by script"},
    {"manage refused", "switch", nullptr, ScriptUser::VIEWER, L"return $object->manage();", L"false", nullptr},
    {"unmanage", "switch", nullptr, ScriptUser::OPERATOR, L"$object->unmanage(); return $object->status;", L"6",
     L"[OBJECTS] success user"},
    {"delete keeps the reference readable", "spare", nullptr, ScriptUser::OPERATOR, L"$object->delete(); return $object->name;", L"spare",
     L"Object spare deleted by script"},
    {"delete refused", "spare", nullptr, ScriptUser::VIEWER, L"return $object->delete();", L"false", nullptr},
    {"expandString", "switch", nullptr, ScriptUser::VIEWER, L"return $object->expandString('%n at %a');", L"switch at 10.60.0.1", nullptr},
    {"expandString takes text", "switch", nullptr, ScriptUser::NONE, L"return $object->expandString(null);", L"error 17", nullptr},
    {"getResponsibleUsers of none", "switch", nullptr, ScriptUser::NONE, L"return $object->getResponsibleUsers(null).size;", L"0", nullptr},
    {"getResponsibleUsers takes text", "switch", nullptr, ScriptUser::NONE, L"return $object->getResponsibleUsers([]);", L"error 17",
     nullptr},
    {"createUserAgentNotification arguments first", "switch", nullptr, ScriptUser::VIEWER,
     L"return $object->createUserAgentNotification('x', 'a', 1);", L"error 19", nullptr},
    {"createUserAgentNotification count", "switch", nullptr, ScriptUser::NONE, L"return $object->createUserAgentNotification('x', 1);",
     L"error 12", nullptr},
    {"createUserAgentNotification refused", "switch", nullptr, ScriptUser::VIEWER,
     L"return $object->createUserAgentNotification('x', 1, 2);", L"null", nullptr},
    {"createUserAgentNotification", "switch", nullptr, ScriptUser::NONE,
     L"return $object->createUserAgentNotification('reboot tonight', 1, 2, true) > 0;", L"true", nullptr},
    {"unknown method", "switch", nullptr, ScriptUser::NONE, L"return $object->noSuchMethod();", L"error 30", nullptr},
};
} // namespace

// Each row counts on the fixture's starting state, not on what the row before it left. The rename
// row turns switch into core, yet the next rows look up "switch" and expect that name in their
// audit texts; "delete refused" needs the spare container that the row above it has deleted. The
// loop below restores nothing itself, so this rests on the helpers it calls. Keep it in mind when
// changing them, and do not write rows that build on one another.
TEST_F(NetObjScriptTest, EveryMethodChecksItsArgumentsAndRightsAndAuditsItsChange)
{
   // The call is handed over as a lambda, not as a finished result, so CheckCase decides when it
   // happens and can begin watching for audit records first. The lookups by Named sit inside the
   // lambda for the same reason: they find the objects as they are at that moment, not as they
   // were before CheckCase started. The row is captured by reference, so the lambda must not be
   // kept beyond its turn of the loop.
   for (const MethodCase &c : s_cases)
      CheckCase(c.what, c.user, [&] { return Run(c.source, Named(c.on), c.user, (c.other != nullptr) ? Named(c.other) : nullptr); },
                c.expected, c.audit);
}
