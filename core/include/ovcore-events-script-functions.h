// The event functions of the server's general function set: scripts post
// events for objects they may send events for, load a logged event and
// change an event's parameters; the active alarms by identifier or key;
// and messages through the notification channels.
//
// Thread-safety: the handlers run on the thread of the VM that calls them;
// a posted event belongs to the global event queue.
#pragma once

class OVSL_Value;
class OVSL_VM;

// PostEvent(object, event, [tags], [values ...]): true when the event, of
// origin OVSL with parameters P1 to Pn, was queued.
int F_PostEvent(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
// PostEventEx(node, event, [parameters], [tags], [origin timestamp],
// [origin]): true when the event was queued.
int F_PostEventEx(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
// LoadEvent(id): an Event object owning the event still waiting for the
// event log or read from it, or null.
int F_LoadEvent(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
// SetEventParameter(event, name, value): the named parameter replaced or
// added; null.
int F_SetEventParameter(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

// SendNotification(channel, recipients, subject, text[, markdown[, location]]),
// SendMail(recipients, subject, text[, html]).
int F_SendNotification(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_SendMail(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

// The active alarm with this identifier, key or key pattern as an Alarm
// object that owns a copy, or null.
int F_FindAlarmById(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_FindAlarmByKey(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
int F_FindAlarmByKeyRegex(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
