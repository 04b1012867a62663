// The event templates about the responsible users of objects, which several
// majors' steps create, each where the database has not got them yet.
#include "shared-routines.h"
#include "step-helpers.h"

namespace
{
// Builds three event templates whose descriptions draw on one shared set of parameters, so that
// the same parameter is explained in the same words each time. The first text of a parameter is
// the name that the messages put inside %<...>, and the second is its explanation. A renamed
// parameter therefore has to be renamed in the messages too.
const EventParameter USER_ID = {L"userId", L"User ID"};
const EventParameter USER_NAME = {L"userName", L"User name"};
const EventParameter TAG = {L"tag", L"User tag"};
const EventParameter OBJECT_ID = {L"objectId", L"Object ID"};
const EventParameter OBJECT_NAME = {L"objectName", L"Object name"};
const EventParameter OPERATOR = {L"operator", L"Operator (user who made change to the object)"};
} // namespace

// The calls are joined by &&, so a failure at 145 means that 146 and 147 are not attempted, and
// the result is true only when all three succeed.
bool CreateResponsibleUserEvents()
{
   // Codes and GUIDs are fixed, so an event has the same identity in each database. Only the 147
   // template has prevTag, written in place: there tag is the new value and prevTag the one it
   // replaced.
   return CreateStepEventTemplate(145, L"SYS_RESPONSIBLE_USER_ADDED", 0, L"27e38dfb-1027-454a-8cd9-fbc49dcf0a9c",
                                  L"New responsible user %<userName> (ID: %<userId>, Tag: \"%<tag>\") added to object %<objectName> (ID: "
                                  L"%<objectId>) by %<operator>",
                                  EventDescription(L"Generated when new responsible user added to the object.",
                                                   {USER_ID, USER_NAME, TAG, OBJECT_ID, OBJECT_NAME, OPERATOR}),
                                  0) &&
          CreateStepEventTemplate(146, L"SYS_RESPONSIBLE_USER_REMOVED", 0, L"c17409f9-1213-4c48-8249-62caa79a01c5",
                                  L"Responsible user %<userName> (ID: %<userId>, Tag: \"%<tag>\") removed from object %<objectName> (ID: "
                                  L"%<objectId>) by %<operator>",
                                  EventDescription(L"Generated when responsible user removed from the object.",
                                                   {USER_ID, USER_NAME, TAG, OBJECT_ID, OBJECT_NAME, OPERATOR}),
                                  0) &&
          CreateStepEventTemplate(147, L"SYS_RESPONSIBLE_USER_MODIFIED", 0, L"84baa8d0-f70c-4d92-b243-7fe5e7df0fed",
                                  L"Responsible user %<userName> (ID: %<userId>) tag on object %<objectName> (ID: %<objectId>) changed from "
                                  L"\"%<prevTag>\" to \"%<tag>\" by %<operator>",
                                  EventDescription(L"Generated when the responsible user's record for the object is modified.",
                                                   {USER_ID, USER_NAME, TAG, {L"prevTag", L"Old user tag"}, OBJECT_ID, OBJECT_NAME, OPERATOR}),
                                  0);
}
