// Text macro expansion: the %-macros of event messages, alarm, action and notification texts and
// object comments, for a context of object, alarm, event, DCI descriptor and extra strings.
#include "ovcore-objects-macros.h"

#include "ovcore-classes-zone.h"
#include "ovcore-datacoll-info.h"
#include "ovcore-datacoll-item.h"
#include "ovcore-datacoll-owner.h"
#include "ovcore-events-alarms.h"
#include "ovcore-events-event.h"
#include "ovcore-events.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-lookup-address.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovstrlist.h>
#include <ovstrmap.h>
#include <ovtext.h>
#include <ovversion.h>

#include <curl/curl.h>

#include <algorithm>

#include <sys/socket.h>

namespace
{
constexpr const wchar_t *TEXT_MACRO_TAG = L"obj.macro";
// Bracket contents beyond this many characters are not used.
constexpr size_t MACRO_CONTENT_SIZE = 256;

// The object's primary address as text, converted once per expansion.
struct AddressText
{
   bool converted = false;
   bool ipv6 = false;
   wchar_t text[MAX_IP_ADDR_TEXT_LEN];
};

struct MacroContext
{
   const std::shared_ptr<NetObj> &object;
   const Alarm *alarm;
   const Event *event;
   const std::shared_ptr<DCObjectInfo> &dci;
   const wchar_t *userName;
   const wchar_t *objectName;
   const wchar_t *instance;
   const StringMap *inputFields;
   const StringList *args;
   mutable AddressText address;

   // The event the event macros read: the given one, else the alarm's
   // source event, loaded from the event log at most once per expansion.
   const Event *ensureEvent() const
   {
      if (event != nullptr || alarm == nullptr || eventLoadTried)
         return eventAtHand();
      eventLoadTried = true;
      loadedEvent.reset(LoadEventFromDatabase(alarm->getSourceEventId()));
      return loadedEvent.get();
   }

   // The given event or the one already loaded, without loading.
   const Event *eventAtHand() const { return (event != nullptr) ? event : loadedEvent.get(); }

   const DCObjectInfo *ensureDci() const;

   mutable bool eventLoadTried = false;
   mutable std::unique_ptr<Event> loadedEvent;
   mutable bool dciLookedUp = false;
   mutable std::shared_ptr<DCObjectInfo> foundDci;
   bool runScriptMacros = true;
};

// The descriptor of the object's item with that ID, or null when the
// object is no data collection target or has no such item.
std::shared_ptr<DCObjectInfo> FindDciDescriptor(const NetObj *object, uint32_t dciId)
{
   if (object == nullptr || !object->isDataCollectionTarget())
      return nullptr;
   std::shared_ptr<DCObject> item = static_cast<const DataCollectionOwner *>(object)->getDCObjectById(dciId, 0, true);
   return (item != nullptr) ? item->createDescriptor() : nullptr;
}

const DCObjectInfo *MacroContext::ensureDci() const
{
   if (dci != nullptr)
      return dci.get();
   if (!dciLookedUp)
   {
      dciLookedUp = true;
      uint32_t dciId = 0;
      uint32_t objectId = 0;
      if (alarm != nullptr)
      {
         dciId = alarm->getDciId();
         objectId = alarm->getSourceObject();
      }
      else if (event != nullptr)
      {
         dciId = event->getDciId();
         objectId = event->getSourceId();
      }
      if (dciId != 0)
         foundDci = FindDciDescriptor(FindObjectById(objectId).get(), dciId);
   }
   return foundDci.get();
}

// The text from start up to the closing bracket, at most 255 characters of
// it; null when the text ends first. Leaves next after the closing bracket.
const wchar_t *TakeBracketContent(const wchar_t *start, wchar_t closing, wchar_t *content, const wchar_t **next)
{
   const wchar_t *end = wcschr(start, closing);
   if (end == nullptr)
      return nullptr;
   size_t length = std::min(static_cast<size_t>(end - start), MACRO_CONTENT_SIZE - 1);
   wmemcpy(content, start, length);
   content[length] = 0;
   *next = end + 1;
   return content;
}

void AppendPrimaryAddress(const NetObj &object, bool bracketIPv6, AddressText *address, StringBuffer *output)
{
   if (!address->converted)
   {
      InetAddress primary = object.getPrimaryIpAddress();
      primary.toString(address->text);
      address->ipv6 = (primary.getFamily() == AF_INET6);
      address->converted = true;
   }
   bool bracket = bracketIPv6 && address->ipv6;
   if (bracket)
      output->append(L'[');
   output->append(address->text);
   if (bracket)
      output->append(L']');
}

// Identifiers are in every message; formatting them by hand spares a
// formatted print per macro.
void AppendDecimal(int64_t value, StringBuffer *output)
{
   wchar_t text[24];
   wchar_t *start = text + 24;
   uint64_t magnitude = (value < 0) ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
   do
   {
      *--start = static_cast<wchar_t>(L'0' + magnitude % 10);
      magnitude /= 10;
   } while (magnitude != 0);
   if (value < 0)
      *--start = L'-';
   output->append(start, text + 24 - start);
}

void AppendHexId(uint32_t id, StringBuffer *output)
{
   static const wchar_t digits[] = L"0123456789ABCDEF";
   wchar_t text[10] = {L'0', L'x'};
   for (int i = 0; i < 8; i++)
      text[2 + i] = digits[(id >> (28 - 4 * i)) & 0xF];
   output->append(text, 10);
}

void AppendZoneName(const NetObj &object, StringBuffer *output)
{
   int32_t uin = object.getZoneUIN();
   std::shared_ptr<Zone> zone = FindZoneByUIN(uin);
   if (zone != nullptr)
      output->append(zone->getName());
   else
      output->appendFormattedString(L"[%d]", uin);
}

void AppendObjectMacro(wchar_t macro, const NetObj &object, AddressText *address, StringBuffer *output)
{
   wchar_t guid[UUID_TEXT_LEN];
   switch (macro)
   {
      case L'a':
         AppendPrimaryAddress(object, false, address, output);
         break;
      case L'C':
         output->append(object.getComments().str());
         break;
      case L'g':
         output->append(object.getGuid().toString(guid));
         break;
      case L'L':
         output->append(object.getAlias().str());
         break;
      case L'u':
         AppendPrimaryAddress(object, true, address, output);
         break;
      case L'Z':
         if (g_flags & AF_ENABLE_ZONING)
            AppendZoneName(object, output);
         break;
   }
}

void AppendPositionalParameter(int number, const MacroContext &context, StringBuffer *output)
{
   if (number == 0)
      return;
   if (const Event *event = context.ensureEvent(); event != nullptr)
   {
      const EventParameters &parameters = event->getParameters();
      if (number <= parameters.size())
         output->append(parameters.getValue(number - 1));
      return;
   }
   if (context.args == nullptr)
      return;
   const wchar_t *value = context.args->get(number - 1);
   if (value != nullptr)
      output->append(value);
}

void AppendTime(time_t t, bool asText, StringBuffer *output)
{
   if (asText)
   {
      wchar_t buffer[TIMESTAMP_TEXT_SIZE];
      output->append(FormatTimestamp(t, buffer));
   }
   else
   {
      output->append(static_cast<int64_t>(t));
   }
}

void AppendEventTime(bool asText, const MacroContext &context, StringBuffer *output)
{
   const Event *event = context.ensureEvent();
   AppendTime((event != nullptr) ? static_cast<time_t>(event->getTimestamp()) : time(nullptr), asText, output);
}

// The ID of the object, else the source of the event at hand.
uint32_t ContextObjectId(const MacroContext &context)
{
   if (context.object != nullptr)
      return context.object->getId();
   const Event *event = context.eventAtHand();
   return (event != nullptr) ? event->getSourceId() : 0;
}

void AppendAlarmText(bool key, const MacroContext &context, StringBuffer *output)
{
   if (context.alarm != nullptr)
      output->append(key ? context.alarm->getKey().cstr() : context.alarm->getMessage().cstr());
   else if (context.event != nullptr)
      output->append(key ? context.event->getLastAlarmKey().cstr() : context.event->getLastAlarmMessage().cstr());
}

// Macros that read the event; nothing without one (but %c gives "0").
void AppendEventMacro(wchar_t macro, const MacroContext &context, StringBuffer *output)
{
   const Event *event = context.ensureEvent();
   if (event == nullptr)
   {
      if (macro == L'c')
         output->append(L'0');
      return;
   }
   switch (macro)
   {
   case L'c':
      AppendDecimal(event->getCode(), output);
      break;
   case L'E':
      output->append(event->getTagsAsList());
      break;
   case L'm':
      output->append(event->getMessage().cstr());
      break;
   case L'M':
      output->append(event->getCustomMessage().cstr());
      break;
   case L'N':
      output->append(event->getName());
      break;
   case L's':
      AppendDecimal(event->getSeverity(), output);
      break;
   case L'S':
      output->append(GetStatusAsText(event->getSeverity(), false));
      break;
   }
}

void AppendDciMacro(wchar_t macro, const MacroContext &context, StringBuffer *output)
{
   const DCObjectInfo *dci = context.ensureDci();
   if (dci == nullptr)
      return;
   if (macro == L'd')
      output->append(dci->getDescription());
   else
      output->append(dci->getComments());
}

// Single-character macros; a character that names none gives nothing.
void AppendSimpleMacro(wchar_t macro, const MacroContext &context, StringBuffer *output)
{
   const NetObj *object = context.object.get();
   switch (macro)
   {
      case L'%':
         output->append(L'%');
         break;
      case L'a':
      case L'C':
      case L'g':
      case L'L':
      case L'u':
      case L'Z':
         if (object != nullptr)
            AppendObjectMacro(macro, *object, &context.address, output);
         break;
      case L'A':
      case L'K':
         AppendAlarmText(macro == L'K', context, output);
         break;
      case L'c':
      case L'E':
      case L'm':
      case L'M':
      case L'N':
      case L's':
      case L'S':
         AppendEventMacro(macro, context, output);
         break;
      case L'd':
      case L'D':
         AppendDciMacro(macro, context, output);
         break;
      case L'i':
         AppendHexId(ContextObjectId(context), output);
         break;
      case L'I':
         AppendDecimal(ContextObjectId(context), output);
         break;
      case L'n':
         if (context.objectName != nullptr)
            output->append(context.objectName);
         else
            output->append((object != nullptr) ? object->getName() : L"[unknown]");
         break;
      case L't':
      case L'T':
         AppendEventTime(macro == L't', context, output);
         break;
      case L'U':
         if (context.userName != nullptr)
            output->append(context.userName);
         break;
      case L'v':
         output->append(ORVANE_VERSION_STRING);
         break;
      case L'y':
         if (context.alarm != nullptr)
            AppendDecimal(context.alarm->getState(), output);
         break;
      case L'Y':
         if (context.alarm != nullptr)
            AppendDecimal(context.alarm->getAlarmId(), output);
         break;
      case L'z':
         AppendDecimal((object != nullptr) ? object->getZoneUIN() : 0, output);
         break;
   }
}

void AppendBracketedText(wchar_t *content, const MacroContext &context, StringBuffer *output)
{
   TrimW(content);
   if (!wcscmp(content, L"nl"))
      output->append(L"\r\n");
   else if (!wcscmp(content, L"cr"))
      output->append(L'\r');
   else if (!wcscmp(content, L"lf"))
      output->append(L'\n');
   else if (!wcscmp(content, L"tab"))
      output->append(L'\t');
   else if (!wcsncmp(content, L"in:", 3) && (context.inputFields != nullptr))
   {
      const wchar_t *value = context.inputFields->get(content + 3);
      if (value != nullptr)
         output->append(value);
   }
}

// The content cut at its first colon: the trimmed name stays in content,
// the default (null without a colon) is returned.
const wchar_t *SplitDefault(wchar_t *content)
{
   wchar_t *colon = wcschr(content, L':');
   if (colon != nullptr)
      *colon = 0;
   TrimW(content);
   return (colon != nullptr) ? colon + 1 : nullptr;
}

// The value of the event's parameter of that name, letter case ignored;
// null without an event or such a parameter.
const wchar_t *NamedEventParameter(const Event *event, const wchar_t *name)
{
   if (event == nullptr)
      return nullptr;
   int index = event->getParameters().indexOfNameIgnoreCase(name);
   return (index >= 0) ? event->getParameters().getValue(index) : nullptr;
}

// The instance argument, else the event's "instance" parameter.
const wchar_t *MacroInstance(const MacroContext &context)
{
   return (context.instance != nullptr) ? context.instance : NamedEventParameter(context.ensureEvent(), L"instance");
}

void AppendCustomAttribute(wchar_t *content, const MacroContext &context, StringBuffer *output)
{
   const wchar_t *defaultValue = SplitDefault(content);
   wchar_t *value = nullptr;
   if ((context.object != nullptr) && wcsncmp(content, L"$$", 2))
   {
      if (const wchar_t *instance = MacroInstance(context); instance != nullptr)
      {
         wchar_t instanceName[MACRO_CONTENT_SIZE];
         swprintf(instanceName, MACRO_CONTENT_SIZE, L"%ls::%ls", content, instance);
         value = context.object->getCustomAttributeCopy(instanceName);
      }
      if (value == nullptr)
         value = context.object->getCustomAttributeCopy(content);
   }
   if (value != nullptr)
      output->appendPreallocated(value);
   else if (defaultValue != nullptr)
      output->append(defaultValue);
}

// %<name:default> or %<{options}name:default>: an event parameter by name,
// formatted for the event's item when options are given.
void AppendNamedParameter(wchar_t *content, const MacroContext &context, StringBuffer *output)
{
   const Event *event = context.ensureEvent();
   if (event == nullptr)
      return;
   wchar_t *nameAndDefault = content;
   StringList options;
   bool hasOptions = false;
   if (content[0] == L'{')
   {
      if (wchar_t *closing = wcschr(content, L'}'); closing != nullptr)
      {
         *closing = 0;
         options.splitAndAdd(content + 1, L",");
         for (int i = 0; i < options.size(); i++)
            options.replace(i, String(options.get(i)).trimmed());
         hasOptions = true;
         nameAndDefault = closing + 1;
      }
   }
   const wchar_t *defaultValue = SplitDefault(nameAndDefault);
   const wchar_t *value = NamedEventParameter(event, nameAndDefault);
   if (value == nullptr)
      value = (defaultValue != nullptr) ? defaultValue : L"";
   std::shared_ptr<DCObjectInfo> descriptor = hasOptions ? DescriptorOfEventItem(context.dci, event, context.object.get()) : nullptr;
   if (descriptor != nullptr)
      output->append(FormatDCIValueWithOptions(*descriptor, value, &options));
   else
      output->append(value);
}

void AppendScriptMacro(const wchar_t *content, const MacroContext &context, StringBuffer *output)
{
   if (!context.runScriptMacros)
   {
      ovlog_debug_tag(TEXT_MACRO_TAG, 6, L"ExpandText: skipping script macro \"%ls\" - scripts may not run here", content);
      return;
   }
   const Event *event = context.ensureEvent();
   if (context.object != nullptr)
      context.object->expandScriptMacro(content, context.alarm, event, context.dci, output);
   else
      ovlog_debug_tag(TEXT_MACRO_TAG, 6, L"ExpandText: skipping script macro \"%ls\" - no object context", content);
}

void PercentEncodeTail(size_t start, StringBuffer *output)
{
   if (output->length() == start)
      return;
   String added = output->substring(start);
   output->shrink(output->length() - start);
   output->append(PercentEncoded(added));
}

// The closing bracket of a bracketed macro; 0 for other macros.
wchar_t ClosingBracket(wchar_t macro)
{
   switch (macro)
   {
      case L'(':
         return L')';
      case L'<':
         return L'>';
      case L'[':
         return L']';
      case L'{':
         return L'}';
      default:
         return 0;
   }
}

void AppendBracketedMacro(wchar_t macro, wchar_t *content, const MacroContext &context, StringBuffer *output)
{
   switch (macro)
   {
      case L'(':
         AppendBracketedText(content, context, output);
         break;
      case L'[':
         AppendScriptMacro(content, context, output);
         break;
      case L'{':
         AppendCustomAttribute(content, context, output);
         break;
      case L'<':
         AppendNamedParameter(content, context, output);
         break;
   }
}

// Expands the macro selected at text (just after "%" and "~"); null when the
// expansion ends there, else the text after the macro.
const wchar_t *ExpandMacro(const wchar_t *text, const MacroContext &context, StringBuffer *output)
{
   wchar_t macro = *text++;
   const wchar_t *next = text;
   if (macro == 0)
      return nullptr;
   if (wchar_t closing = ClosingBracket(macro); closing != 0)
   {
      wchar_t content[MACRO_CONTENT_SIZE];
      if (TakeBracketContent(text, closing, content, &next) == nullptr)
         return nullptr;
      AppendBracketedMacro(macro, content, context, output);
   }
   else if (iswdigit(macro))
   {
      int number = macro - L'0';
      if (iswdigit(*next))
         number = number * 10 + (*next++ - L'0');
      AppendPositionalParameter(number, context, output);
   }
   else
   {
      AppendSimpleMacro(macro, context, output);
   }
   return next;
}
} // namespace

std::shared_ptr<DCObjectInfo> DescriptorOfEventItem(const std::shared_ptr<DCObjectInfo> &given, const Event *event, const NetObj *object)
{
   if ((given != nullptr) || (event == nullptr) || (event->getDciId() == 0) || (object == nullptr) || !object->isDataCollectionTarget())
      return given;
   std::shared_ptr<DCObjectInfo> found = FindDciDescriptor(object, event->getDciId());
   if (found == nullptr)
      ovlog_debug_tag(TEXT_MACRO_TAG, 5, L"DCI ID is set to %u for event %ls [%llu] but no such DCI exists", event->getDciId(),
                      event->getName(), static_cast<unsigned long long>(event->getId()));
   return found;
}

String PercentEncoded(const wchar_t *text)
{
   char *utf8 = String(text).getUTF8String();
   char *encoded = curl_easy_escape(nullptr, utf8, static_cast<int>(strlen(utf8)));
   free(utf8);
   StringBuffer result;
   if (encoded != nullptr)
      result.appendUtf8String(encoded);
   curl_free(encoded);
   return String(result);
}

StringBuffer ExpandText(const wchar_t *textTemplate, const std::shared_ptr<NetObj> &object, const Alarm *alarm,
                        const Event *event, const std::shared_ptr<DCObjectInfo> &dci, const wchar_t *userName,
                        const wchar_t *objectName, const wchar_t *instance, const StringMap *inputFields,
                        const StringList *args, bool runScriptMacros)
{
   StringBuffer output;
   if (textTemplate == nullptr)
      return output;
   ovlog_debug_tag(TEXT_MACRO_TAG, 7, L"ExpandText(sourceObject=%u template='%ls' alarm=%u event=%llu instance='%ls')",
                   (object != nullptr) ? object->getId() : 0, textTemplate, 0u, 0ULL,
                   (instance != nullptr) ? instance : L"(null)");

   MacroContext context{object, alarm, event, dci, userName, objectName, instance, inputFields, args, {}, false, {}, false, {}, runScriptMacros};
   const wchar_t *text = textTemplate;
   while (text != nullptr && *text != 0)
   {
      const wchar_t *percent = wcschr(text, L'%');
      if (percent == nullptr)
      {
         output.append(text);
         break;
      }
      output.append(text, percent - text);
      text = percent + 1;
      bool encode = (*text == L'~');
      if (encode)
         text++;
      size_t start = output.length();
      text = ExpandMacro(text, context, &output);
      if (encode)
         PercentEncodeTail(start, &output);
   }
   return output;
}
