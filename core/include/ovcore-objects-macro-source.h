// The macros of text expansion that read an event, an alarm or a data
// collection item. Their classes live in layers above the object model: a
// layer that knows them all installs a factory at start-up, and ExpandText
// asks it for one source per expansion when the first such macro comes.
// The source reads what the expansion was given; with an alarm but no
// event it reads the alarm's source event from the event log, once, when a
// macro first needs the event.
//
// Thread-safety: a source serves one expansion on the expanding thread. The
// factory is installed on the start-up thread before any expansion and
// only read afterwards.
#pragma once

#include <ovstring.h>

#include <cstdint>
#include <memory>

class Alarm;
class DCObjectInfo;
class Event;
class NetObj;
class StringList;

class TextMacroSource
{
 public:
   virtual ~TextMacroSource() = default;

   // Appends the value of one of the single-character macros A, c, d, D, E,
   // K, m, M, N, s, S, t, T, y and Y.
   virtual void appendMacro(wchar_t macro, StringBuffer *output) = 0;
   // Appends the event's parameter of that number (counted from 1), nothing
   // when the event has fewer; false when there is no event.
   virtual bool appendEventParameter(int number, StringBuffer *output) = 0;
   // Appends the event's parameter of that name (letter case ignored), else
   // the default, else nothing; formatted for the event's item with the
   // options when options are given. Nothing at all without an event.
   virtual void appendNamedParameter(const wchar_t *name, const wchar_t *defaultValue, const StringList *options,
                                     StringBuffer *output) = 0;
   // The event's parameter of that name, letter case ignored; null without
   // an event or such a parameter.
   virtual const wchar_t *eventParameter(const wchar_t *name) = 0;
   // The source object of the event given, or of the alarm's event when a
   // macro has already read it; 0 without either.
   virtual uint32_t eventSourceId() = 0;
   // Appends the result of the library script a %[...] macro names, run for
   // the object with the event, the alarm and the item.
   virtual void appendScriptResult(const wchar_t *macro, StringBuffer *output) = 0;
};

using TextMacroSourceFactory = std::unique_ptr<TextMacroSource> (*)(const std::shared_ptr<NetObj> &object, const Alarm *alarm,
                                                                    const Event *event, const std::shared_ptr<DCObjectInfo> &dci);

void SetTextMacroSourceFactory(TextMacroSourceFactory factory);
