// Feeds arbitrary text to the configuration file reader in both its forms
// (INI, and XML when the text starts with "<"), then reads the tree back the
// ways the server does: a template of every kind, sub-entries, the XML
// document and the log listing, and the XML document read again.
#include <ovconfig.h>

#include <string>

namespace
{
// One variable of each kind the template reader converts to.
struct Variables
{
   wchar_t text[64] = L"";
   char utf8[16] = "";
   wchar_t *concat = nullptr;
   int32_t int32 = 0;
   uint16_t word = 0;
   uint64_t size = 0;
   bool flag = false;
   uint32_t bits = 0;
   StringList list;
   StringList set;
   bool textGiven = false;

   ~Variables() { MemFree(concat); }
};

void ParseTemplate(Config &config)
{
   Variables v;
   const OV_CFG_TEMPLATE rows[] = {{L"Text", CT_STRING, 64, 0, v.text, &v.textGiven},
                                   {L"Utf8", CT_UTF8_STRING, 16, 0, v.utf8, nullptr},
                                   {L"Concat", CT_STRING_CONCAT, 0, L',', &v.concat, nullptr},
                                   {L"Int", CT_LONG, 0, 0, &v.int32, nullptr},
                                   {L"Word", CT_WORD, 0, 0, &v.word, nullptr},
                                   {L"Size", CT_SIZE_BYTES, 0, 0, &v.size, nullptr},
                                   {L"Flag", CT_BOOLEAN, 0, 0, &v.flag, nullptr},
                                   {L"Bit", CT_BOOLEAN_FLAG_32, 4, 0, &v.bits, nullptr},
                                   {L"List", CT_STRING_LIST, 0, 0, &v.list, nullptr},
                                   {L"Set", CT_STRING_SET, 0, 0, &v.set, nullptr},
                                   {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr}};
   config.parseTemplate(L"server", rows);
}

void ReadBack(const Config &config)
{
   config.getValue(L"/server/Text");
   config.getValueAsInt(L"/server/Int", 0);
   config.getValueAsUInt64(L"/server/Size", 0);
   config.getValueAsDouble(L"/server/Double", 0);
   config.getValueAsBoolean(L"/server/Flag", false);
   auto entries = config.getOrderedSubEntries(L"/", L"*");
   if (entries != nullptr)
   {
      for (int i = 0; i < entries->size(); i++)
         entries->get(i)->getSubEntryValue(L"Name");
   }
   config.print([](const wchar_t *) {}, [](const wchar_t *name) { return wcsstr(name, L"Password") != nullptr; });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   Config config;
   const char *text = reinterpret_cast<const char *>(data);
   if (!config.loadConfigFromMemory(text, size, L"server", "config", true, true))
      return 0;
   ReadBack(config);
   ParseTemplate(config);

   char *utf8 = config.createXml("config").getUTF8String();
   std::string xml(utf8);
   MemFree(utf8);
   Config again;
   if (again.loadXmlConfigFromMemory(xml.data(), xml.size(), L"fuzz", "config", true))
      ReadBack(again);
   return 0;
}
