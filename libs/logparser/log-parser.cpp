// The rule file's parse. Expressions are compiled now, so that a broken
// rule is refused when the policy is stored rather than when a line
// arrives.
#define PCRE2_CODE_UNIT_WIDTH 32
#include "ovlogparser.h"

#include <ovunicode.h>

#include <pcre2.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <cwchar>

// Turns rule file text into ready parsers, all or nothing. createFromXml loads the XML and gathers
// the parser elements, ParseParser builds one parser from each, and ParseRule compiles the
// expression and resolves the event of each rule. The first failure writes its reason through
// ParseContext and the result is empty. Wide strings are handed to PCRE2 by a plain cast, which is
// valid only while both character types have the same size.
static_assert(sizeof(wchar_t) == sizeof(PCRE2_UCHAR), "wide text is UTF-32 on this platform");

LogParser::LogParser(const wchar_t *name, const wchar_t *fileName) : m_name(name), m_fileName(fileName) {}

void LogParser::getEventList(HashSet<uint32_t> *eventList) const
{
   for (const std::unique_ptr<LogParserRule> &rule : m_rules)
      if (rule->getEventCode() != 0)
         eventList->put(rule->getEventCode());
}

bool LogParser::isUsingEvent(uint32_t eventCode) const
{
   for (const std::unique_ptr<LogParserRule> &rule : m_rules)
      if (rule->getEventCode() == eventCode)
         return true;
   return false;
}

// Case-sensitive, and the first of several rules with one name wins. The parser still owns the
// result.
const LogParserRule *LogParser::findRuleByName(const wchar_t *name) const
{
   for (const std::unique_ptr<LogParserRule> &rule : m_rules)
      if (!wcscmp(rule->getName(), name))
         return rule.get();
   return nullptr;
}

namespace
{
// Holds a reference to the resolver, so it must not outlive the createFromXml call that made it.
struct ParseContext
{
   wchar_t *errorText;
   size_t errorSize;
   const LogParserEventResolver &resolveEvent;

   // Always returns false, so a caller can report and give up in one return statement. The format
   // needs exactly one %ls.
   bool fail(const wchar_t *format, const String &subject)
   {
      if (errorText != nullptr)
         swprintf(errorText, errorSize, format, subject.cstr());
      return false;
   }
};
} // namespace

// pugixml gives "" for a missing attribute or element, so absent parts of a rule arrive here as
// empty text, not null.
static String Text(const char *utf8)
{
   wchar_t *wide = WideStringFromUTF8String(utf8);
   String text(wide);
   free(wide);
   return text;
}

static bool ResolveEvent(const String &event, ParseContext *context, uint32_t *code)
{
   if (event.isEmpty())
   {
      *code = 0;
      return true;
   }
   wchar_t *end;
   // Base 0 accepts decimal, 0x and octal forms: "100" and "0x64" are both 100, and "010" is 8.
   // The number counts only if it uses the whole text; "100x" goes to the resolver as a name.
   unsigned long number = wcstoul(event.cstr(), &end, 0);
   if (*end == 0)
   {
      *code = static_cast<uint32_t>(number);
      return true;
   }
   return context->resolveEvent(event.cstr(), code) || context->fail(L"Unknown event \"%ls\"", event);
}

static bool ParseRule(const pugi::xml_node &element, LogParser *parser, ParseContext *context)
{
   String name = Text(element.attribute("name").value());
   String pattern = Text(element.child_value("match"));
   int errorCode;
   PCRE2_SIZE errorOffset;
   pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.cstr()), pattern.length(), PCRE2_UTF | PCRE2_DOTALL, &errorCode,
                                    &errorOffset, nullptr);
   if (code == nullptr)
      return context->fail(L"Invalid regular expression \"%ls\"", pattern);
   LogParserRuleOptions options;
   if (!ResolveEvent(Text(element.child_value("event")), context, &options.eventCode))
   {
      // No rule owns the compiled pattern yet, so this path has to free it.
      pcre2_code_free(code);
      return false;
   }
   options.guid = uuid::parseA(element.attribute("guid").value());
   options.eventTag = Text(element.child("event").attribute("tag").value());
   options.storeMatches = element.attribute("store").as_bool(true);
   // A missing element gives 0, which switches off repeat counting here and the absence check
   // below.
   options.repeatInterval = element.child("repeatInterval").text().as_uint(0);
   options.absencePeriod = element.child("absence").text().as_uint(0);
   // From here the rule owns the compiled pattern and frees it.
   parser->addRule(std::make_unique<LogParserRule>(name.cstr(), pattern.cstr(), code, options));
   return true;
}

static std::unique_ptr<LogParser> ParseParser(const pugi::xml_node &element, ParseContext *context)
{
   auto parser = std::make_unique<LogParser>(Text(element.attribute("name").value()).cstr(), Text(element.child_value("file")).cstr());
   for (pugi::xml_node rule : element.child("rules").children("rule"))
      if (!ParseRule(rule, parser.get(), context))
         return nullptr;
   return parser;
}

std::vector<std::unique_ptr<LogParser>> LogParser::createFromXml(const char *xml, size_t length, wchar_t *errorText, size_t errorSize,
                                                                 const LogParserEventResolver &resolveEvent)
{
   std::vector<std::unique_ptr<LogParser>> parsers;
   ParseContext context{errorText, errorSize, resolveEvent};
   pugi::xml_document document;
   // The length is passed explicitly, so the text needs no terminating zero.
   pugi::xml_parse_result result = document.load_buffer(xml, length, pugi::parse_default, pugi::encoding_utf8);
   if (!result)
   {
      context.fail(L"XML parse error: %ls", Text(result.description()));
      return parsers;
   }
   pugi::xml_node root = document.document_element();
   // These nodes are handles into the document, which must stay alive until the loop below is
   // done.
   std::vector<pugi::xml_node> elements;
   // A lone parser may be the root itself; otherwise the root's name does not matter and its
   // direct parser children are taken.
   if (!strcmp(root.name(), "parser"))
      elements.push_back(root);
   for (pugi::xml_node element : root.children("parser"))
      elements.push_back(element);
   for (const pugi::xml_node &element : elements)
   {
      std::unique_ptr<LogParser> parser = ParseParser(element, &context);
      // Parsers already built are dropped too, so one bad rule rejects the whole file.
      if (parser == nullptr)
         return {};
      parsers.push_back(std::move(parser));
   }
   // Well-formed XML without a parser element is also an error, so an empty result comes with a
   // reason.
   if (parsers.empty())
      context.fail(L"No parser in \"%ls\"", Text(root.name()));
   return parsers;
}
