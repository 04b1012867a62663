// The parts of text macro expansion that need the events, the alarms and
// the data collection items: the macro source ExpandText reads them from,
// installed at start-up, the item an event's macros and scripts see, and
// the %[...] script macro.
//
// Thread-safety: the source is installed on the start-up thread before any
// expansion; the functions may be called from any thread.
#pragma once

#include <ovstring.h>

#include <memory>

class Alarm;
class DCObjectInfo;
class Event;
class NetObj;

// Makes ExpandText read the macros of alarms, events and items from here.
void InstallEventMacroSource();

// The item an event's macros and scripts see: the given descriptor, else
// the descriptor of the object's item that the event names (logged when the
// object has no such item); null when neither exists.
std::shared_ptr<DCObjectInfo> DescriptorOfEventItem(const std::shared_ptr<DCObjectInfo> &given, const Event *event, const NetObj *object);

// Appends the result of the library script a %[...] macro names, called
// as "name", "name(arguments)" or "name.entry(arguments)" ("/" also
// separates the entry point), with the object as context; nothing when the
// script is missing, fails or its arguments do not parse.
void RunScriptMacro(const wchar_t *macro, const Alarm *alarm, const Event *event, const std::shared_ptr<NetObj> &object,
                    const std::shared_ptr<DCObjectInfo> &dci, StringBuffer *output);
