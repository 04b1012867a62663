// Feeds arbitrary bytes to the rule file parse, with a resolver that knows
// one event name. Whatever the input, the parse ends with parsers whose
// rules all carry a compiled expression, or with none and a reason.
#include <ovlogparser.h>

#include <cstdlib>
#include <cwchar>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   wchar_t error[256] = L"";
   auto resolve = [](const wchar_t *name, uint32_t *code)
   {
      *code = 1;
      return wcscmp(name, L"KNOWN") == 0;
   };
   auto parsers = LogParser::createFromXml(reinterpret_cast<const char *>(data), size, error, 256, resolve);
   if (parsers.empty() && (error[0] == 0))
      abort();
   for (const auto &parser : parsers)
   {
      HashSet<uint32_t> events;
      parser->getEventList(&events);
      for (const auto &rule : parser->getRules())
         if (rule->getPattern() == nullptr)
            abort();
   }
   return 0;
}
