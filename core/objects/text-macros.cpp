// Text macro expansion: the %-macros of event messages, alarm, action and notification texts and
// object comments, for a context of object, alarm, event, DCI descriptor and extra strings. The
// macros of the alarm, the event and the DCI are read from the installed macro source.
#include "ovcore-objects-macros.h"

#include "ovcore-objects-indexes.h"
#include "ovcore-objects-macro-source.h"
#include "ovcore-objects-netobj.h"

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

// Starts out null and is called without a check, so a factory has to be installed before a text is
// expanded whose macros need the source.
TextMacroSourceFactory s_macroSourceFactory;

// The object's primary address as text, converted once per expansion.
struct AddressText
{
   bool converted = false;
   bool ipv6 = false;
   // Valid only once converted is true.
   wchar_t text[MAX_IP_ADDR_TEXT_LEN];
};

// Holds references and plain pointers to the arguments of ExpandText, so it must not outlive that
// call. It is filled by position there, which ties the order of these members to that initializer.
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
   bool runScriptMacros;
   // Mutable so that the helpers, which get a const context, can fill the cache.
   mutable AddressText address;

   // Made when the first macro needs it: most texts name only the object.
   TextMacroSource &source() const
   {
      // One source serves all macros of a text. The factory must not return null, as the result is
      // dereferenced right away.
      if (madeSource == nullptr)
         madeSource = s_macroSourceFactory(object, alarm, event, dci);
      return *madeSource;
   }

   mutable std::unique_ptr<TextMacroSource> madeSource;
};

// The text from start up to the closing bracket, at most 255 characters of
// it; null when the text ends first. Leaves next after the closing bracket.
const wchar_t *TakeBracketContent(const wchar_t *start, wchar_t closing, wchar_t *content, const wchar_t **next)
{
   // The first closing bracket ends the macro; brackets do not nest. A script macro such as
   // %[f[1]] therefore has the content "f[1", and the last bracket stays in the text.
   const wchar_t *end = wcschr(start, closing);
   if (end == nullptr)
      return nullptr;
   // One place is kept for the terminator. Of 300 characters 255 are copied and 45 dropped, but
   // next still points past the bracket, so the dropped part does not show up in the output.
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
   // Decided on each call and not stored with the text: %a and %u share one converted address, and
   // only %u puts an IPv6 address in brackets.
   bool bracket = bracketIPv6 && address->ipv6;
   if (bracket)
      output->append(L'[');
   output->append(address->text);
   if (bracket)
      output->append(L']');
}

void AppendHexId(uint32_t id, StringBuffer *output)
{
   static const wchar_t digits[] = L"0123456789ABCDEF";
   // Exactly ten characters with no terminator, which is why the length is given to append.
   wchar_t text[10] = {L'0', L'x'};
   // Goes from the highest four bits to the lowest. For identifier 20 the first six digits are 0,
   // the shift by 4 gives 1 and the shift by 0 gives 4: 0x00000014.
   for (int i = 0; i < 8; i++)
      text[2 + i] = digits[(id >> (28 - 4 * i)) & 0xF];
   output->append(text, 10);
}

void AppendZoneName(const NetObj &object, StringBuffer *output)
{
   int32_t uin = object.getZoneUIN();
   // A negative UIN is sign-extended by the cast, so it is found only if it was put in the index
   // with the same conversion. A UIN without a zone, say 5, is written as [5].
   std::shared_ptr<NetObj> zone = g_idxZoneByUIN.get(static_cast<uint64_t>(uin));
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
         // With zoning off the macro gives nothing, not even the number; %z gives the number
         // either way.
         if (g_flags & AF_ENABLE_ZONING)
            AppendZoneName(object, output);
         break;
   }
}

void AppendPositionalParameter(int number, const MacroContext &context, StringBuffer *output)
{
   // Number 0 is no parameter and ends here before a source is made. Otherwise the event's
   // parameter goes first, and args is consulted only if the source reports that it had none.
   if (number == 0 || context.source().appendEventParameter(number, output) || context.args == nullptr)
      return;
   // Macros count from 1 and the list from 0, so %1 reads element 0.
   const wchar_t *value = context.args->get(number - 1);
   if (value != nullptr)
      output->append(value);
}

// The ID of the object, else the source of the event at hand.
uint32_t ContextObjectId(const MacroContext &context)
{
   return (context.object != nullptr) ? context.object->getId() : context.source().eventSourceId();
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
         // Without an object these six give nothing and raise no error.
         if (object != nullptr)
            AppendObjectMacro(macro, *object, &context.address, output);
         break;
      case L'A':
      case L'c':
      case L'd':
      case L'D':
      case L'E':
      case L'K':
      case L'm':
      case L'M':
      case L'N':
      case L's':
      case L'S':
      case L't':
      case L'T':
      case L'y':
      case L'Y':
         // The letter is passed on unchanged. A macro added to the source also needs its case in
         // this list, or it is dropped silently here.
         context.source().appendMacro(macro, output);
         break;
      case L'i':
         AppendHexId(ContextObjectId(context), output);
         break;
      case L'I':
         // Decimal, where %i is hexadecimal: object 20 gives "20" here and "0x00000014" there.
         output->append(ContextObjectId(context));
         break;
      case L'n':
         // A name given by the caller takes precedence over the object's own name; the placeholder
         // is for a context with neither.
         if (context.objectName != nullptr)
            output->append(context.objectName);
         else
            output->append((object != nullptr) ? object->getName() : L"[unknown]");
         break;
      case L'U':
         if (context.userName != nullptr)
            output->append(context.userName);
         break;
      case L'v':
         output->append(ORVANE_VERSION_STRING);
         break;
      case L'z':
         output->append((object != nullptr) ? object->getZoneUIN() : 0);
         break;
   }
}

void AppendBracketedText(wchar_t *content, const MacroContext &context, StringBuffer *output)
{
   // Trims in place, so "%( nl )" works like "%(nl)". Content that matches none of the cases gives
   // nothing.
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
      // Only the three characters of the prefix are skipped. A blank after the colon stays part of
      // the field name, so "in: host" looks up " host".
      const wchar_t *value = context.inputFields->get(content + 3);
      if (value != nullptr)
         output->append(value);
   }
}

// The content cut at its first colon: the trimmed name stays in content,
// the default (null without a colon) is returned.
const wchar_t *SplitDefault(wchar_t *content)
{
   // Only the first colon counts: "a:b:c" has the name "a" and the default "b:c". A name holding a
   // colon cannot be written this way, as "disk::root" is read as "disk" with the default ":root".
   wchar_t *colon = wcschr(content, L':');
   if (colon != nullptr)
      *colon = 0;
   // Trimmed after the cut, so blanks before the colon go while those of the default stay. The
   // returned default points into content and lives no longer than it.
   TrimW(content);
   return (colon != nullptr) ? colon + 1 : nullptr;
}

// The instance argument, else the event's "instance" parameter.
const wchar_t *MacroInstance(const MacroContext &context)
{
   return (context.instance != nullptr) ? context.instance : context.source().eventParameter(L"instance");
}

void AppendCustomAttribute(wchar_t *content, const MacroContext &context, StringBuffer *output)
{
   const wchar_t *defaultValue = SplitDefault(content);
   wchar_t *value = nullptr;
   // Names that begin with "$$" are not looked up, so such a macro gives at most its default.
   if ((context.object != nullptr) && wcsncmp(content, L"$$", 2))
   {
      // The attribute for the instance is preferred to the general one: for "limit" and the
      // instance "eth0" it tries "limit::eth0", then "limit". With no instance only the plain name
      // is tried.
      if (const wchar_t *instance = MacroInstance(context); instance != nullptr)
      {
         wchar_t instanceName[MACRO_CONTENT_SIZE];
         swprintf(instanceName, MACRO_CONTENT_SIZE, L"%ls::%ls", content, instance);
         value = context.object->getCustomAttributeCopy(instanceName);
      }
      if (value == nullptr)
         value = context.object->getCustomAttributeCopy(content);
   }
   // The lookup returned a copy that is handed on to appendPreallocated and not freed here. The
   // default counts only when both lookups gave null.
   if (value != nullptr)
      output->appendPreallocated(value);
   else if (defaultValue != nullptr)
      output->append(defaultValue);
}

// %<name:default> or %<{options}name:default>: an event parameter by name,
// formatted for the event's item when options are given.
void AppendNamedParameter(wchar_t *content, const MacroContext &context, StringBuffer *output)
{
   wchar_t *nameAndDefault = content;
   StringList options;
   bool hasOptions = false;
   if (content[0] == L'{')
   {
      // Without a closing brace nothing is cut, and the opening brace stays part of the name.
      if (wchar_t *closing = wcschr(content, L'}'); closing != nullptr)
      {
         *closing = 0;
         // In "{a, b}speed:0" this gives "a" and " b", and the loop below removes the blank. The
         // name is then "speed" and the default "0".
         options.splitAndAdd(content + 1, L",");
         for (int i = 0; i < options.size(); i++)
            options.replace(i, String(options.get(i)).trimmed());
         // Kept apart from the size of the list, so that empty braces still pass a list while
         // missing braces pass null.
         hasOptions = true;
         nameAndDefault = closing + 1;
      }
   }
   // Split only after the options are cut off, so a colon inside the braces is not taken for the
   // start of the default.
   const wchar_t *defaultValue = SplitDefault(nameAndDefault);
   context.source().appendNamedParameter(nameAndDefault, defaultValue, hasOptions ? &options : nullptr, output);
}

void AppendScriptMacro(const wchar_t *content, const MacroContext &context, StringBuffer *output)
{
   // Where scripts may not run, the macro leaves no trace in the text, only a debug message.
   if (context.runScriptMacros)
      context.source().appendScriptResult(content, output);
   else
      ovlog_debug_tag(TEXT_MACRO_TAG, 6, L"ExpandText: skipping script macro \"%ls\" - scripts may not run here", content);
}

void PercentEncodeTail(size_t start, StringBuffer *output)
{
   if (output->length() == start)
      return;
   // The tail has to be copied before shrink, which drops that many characters from the end. With
   // start 4 and length 9 the last 5 are taken out and put back encoded.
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

// The content is writable because most handlers trim or cut it in place.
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
   // Already right for a single-letter macro; the bracket and digit branches move it further.
   const wchar_t *next = text;
   // A percent sign at the very end of the text, with or without "~", gives nothing.
   if (macro == 0)
      return nullptr;
   if (wchar_t closing = ClosingBracket(macro); closing != 0)
   {
      wchar_t content[MACRO_CONTENT_SIZE];
      // A missing closing bracket ends the whole expansion: "a %{b c" gives "a " and the rest is
      // dropped.
      if (TakeBracketContent(text, closing, content, &next) == nullptr)
         return nullptr;
      AppendBracketedMacro(macro, content, context, output);
   }
   else if (iswdigit(macro))
   {
      int number = macro - L'0';
      // At most two digits are read, so "%123" is parameter 12 followed by the character 3.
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

void SetTextMacroSourceFactory(TextMacroSourceFactory factory)
{
   s_macroSourceFactory = factory;
}

String PercentEncoded(const wchar_t *text)
{
   // Escaping works on bytes, so the text is turned into UTF-8 first, and a character outside
   // ASCII becomes several escapes.
   char *utf8 = String(text).getUTF8String();
   char *encoded = curl_easy_escape(nullptr, utf8, static_cast<int>(strlen(utf8)));
   free(utf8);
   StringBuffer result;
   if (encoded != nullptr)
      result.appendUtf8String(encoded);
   // Memory from curl must go back through curl_free, not free. It accepts null, the failure case
   // in which the result stays empty.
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

   // The two empty initializers at the end are the address cache and the source, both filled on
   // demand.
   MacroContext context{object, alarm, event, dci, userName, objectName, instance, inputFields, args, runScriptMacros, {}, {}};
   const wchar_t *text = textTemplate;
   // Only the template is scanned. A percent sign that comes in with an expanded value is copied
   // as it is, so values cannot start further macros.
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
      // The "~" applies to the one macro after it: in "%~n/%n" only the first name is
      // percent-encoded.
      bool encode = (*text == L'~');
      if (encode)
         text++;
      // Taken after the literal text was appended, so encoding touches nothing but the output of
      // the macro.
      size_t start = output.length();
      text = ExpandMacro(text, context, &output);
      if (encode)
         PercentEncodeTail(start, &output);
   }
   return output;
}
