// Text macro expansion: the %-macros of event messages, alarm texts, action
// and notification texts and object comments, expanded for a context of an
// object, an alarm, an event, a DCI descriptor and a few strings. The macros
// of the alarm, the event and the DCI come from the macro source installed
// at start-up (ovcore-objects-macro-source.h); with an alarm but no event,
// the alarm's source event is read from the event log once per expansion,
// and only when a macro needs it.
//
// Thread-safety: any thread; the context is only read.
#pragma once

#include <ovstring.h>

#include <memory>

class Alarm;
class DCObjectInfo;
class Event;
class NetObj;
class StringList;
class StringMap;

// A null template gives an empty text. objectName overrides the object's
// name for %n, instance selects the %{...} attribute instance, inputFields
// answers %(in:name) and args the positional %1..%99 when there is no event.
// Without runScriptMacros the %[...] macros expand to nothing, for callers
// whose user may not run library scripts on the object.
StringBuffer ExpandText(const wchar_t *textTemplate, const std::shared_ptr<NetObj> &object, const Alarm *alarm,
                        const Event *event, const std::shared_ptr<DCObjectInfo> &dci, const wchar_t *userName,
                        const wchar_t *objectName, const wchar_t *instance, const StringMap *inputFields,
                        const StringList *args, bool runScriptMacros = true);

// The text as UTF-8 with every byte but letters, digits and "-._~"
// percent-encoded: safe as one part of a URL.
String PercentEncoded(const wchar_t *text);
