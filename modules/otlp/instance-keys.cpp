// The texts and digests that tell OTLP instances apart: a prototype's
// discovery data, the instance key, its display name and its cache digest.
#include "otlp-instances.h"

#include <ovunicode-string.h>
#include <ovunicode.h>

#include <openssl/sha.h>

static constexpr size_t SPEC_TEXT_LIMIT = 511;
static constexpr size_t INSTANCE_VALUE_LIMIT = 255;

OTelPrototypeSpec ParsePrototypeSpec(const wchar_t *data)
{
   OTelPrototypeSpec spec;
   std::wstring text = (data != nullptr) ? data : L"";
   size_t first = text.find(L';');
   spec.pattern = String(text.substr(0, first).c_str()).substring(0, SPEC_TEXT_LIMIT);
   if (first == std::wstring::npos)
      return spec;
   size_t second = text.find(L';', first + 1);
   std::wstring keyList = text.substr(first + 1, (second == std::wstring::npos) ? std::wstring::npos : second - first - 1);
   size_t start = 0;
   while (start <= keyList.size())
   {
      size_t comma = keyList.find(L',', start);
      std::wstring key = keyList.substr(start, (comma == std::wstring::npos) ? std::wstring::npos : comma - start);
      if (!key.empty())
         spec.keys.push_back(WideToUTF8(key.c_str()));
      if (comma == std::wstring::npos)
         break;
      start = comma + 1;
   }
   if (second != std::wstring::npos)
      spec.nameTemplate = String(text.substr(second + 1).c_str()).substring(0, SPEC_TEXT_LIMIT);
   return spec;
}

static void AppendValue(std::wstring *key, const std::string &value)
{
   key->push_back(L':');
   key->append(UTF8ToWide(value.c_str()).substr(0, INSTANCE_VALUE_LIMIT));
}

String BuildInstanceKey(const std::string &metricName, const AttributeMap &attributes, const std::vector<std::string> &keys)
{
   std::wstring key = UTF8ToWide(metricName.c_str());
   if (keys.empty())
   {
      for (const auto &attribute : attributes)
         AppendValue(&key, attribute.second);
   }
   else
   {
      for (const std::string &name : keys)
      {
         auto attribute = attributes.find(name);
         AppendValue(&key, (attribute != attributes.end()) ? attribute->second : std::string());
      }
   }
   return String(key.c_str());
}

String BuildInstanceDisplayName(const OTelPrototypeSpec &spec, const String &instanceKey, const AttributeMap &attributes)
{
   if (spec.nameTemplate.isEmpty())
      return instanceKey;
   std::wstring name = spec.nameTemplate.cstr();
   for (const auto &attribute : attributes)
   {
      std::wstring placeholder = L"%{" + UTF8ToWide(attribute.first.c_str()) + L"}";
      std::wstring value = UTF8ToWide(attribute.second.c_str());
      for (size_t at = name.find(placeholder); at != std::wstring::npos; at = name.find(placeholder, at + value.size()))
         name.replace(at, placeholder.size(), value);
   }
   return String(name.c_str());
}

std::vector<uint16_t> ToUtf16(const wchar_t *text)
{
   size_t length = wchar_utf16_len(text, -1);
   std::vector<uint16_t> units(length + 1);
   wchar_to_utf16(text, -1, units.data(), units.size());
   units.resize(length);
   return units;
}

std::string InstanceCacheKey(uint32_t nodeId, const std::string &metricName, const String &instanceKey)
{
   std::string bytes;
   for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(static_cast<char>(nodeId >> shift));
   bytes.append(metricName);
   for (uint16_t unit : ToUtf16(instanceKey.cstr()))
   {
      bytes.push_back(static_cast<char>(unit & 0xFF));
      bytes.push_back(static_cast<char>(unit >> 8));
   }
   unsigned char digest[SHA256_DIGEST_LENGTH];
   SHA256(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), digest);
   return std::string(reinterpret_cast<const char *>(digest), sizeof(digest));
}
