// Base64 coding of script text. The bytes coded depend on the encoding name,
// so a script can exchange text with peers that speak UCS-2 or UCS-4.
#include "native-codecs.h"
#include <ovbase64.h>
#include <ovlibcrypto.h>
#include <ovsl-value.h>
#include <ovsl-vm.h>
#include <ovunicode.h>
#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

enum class TextEncoding
{
   UTF8,
   UCS2,
   UCS4
};

// "SYSTEM" is the multibyte code page, which is UTF-8 here.
static TextEncoding EncodingFromName(int argc, OVSL_Value **argv)
{
   if (argc < 2)
      return TextEncoding::UTF8;
   const wchar_t *name = argv[1]->getValueAsCString();
   if (wcscasecmp(name, L"UCS-2") == 0)
      return TextEncoding::UCS2;
   if (wcscasecmp(name, L"UCS-4") == 0)
      return TextEncoding::UCS4;
   return TextEncoding::UTF8;
}

static int CheckArguments(int argc, OVSL_Value **argv)
{
   if ((argc < 1) || (argc > 2))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!argv[0]->isString() || ((argc > 1) && !argv[1]->isString()))
      return OVSL_ERR_NOT_STRING;
   return OVSL_ERR_SUCCESS;
}

static void AppendLittleEndian(std::vector<uint8_t> *bytes, uint32_t unit, int width)
{
   for (int i = 0; i < width; i++)
      bytes->push_back(static_cast<uint8_t>(unit >> (8 * i)));
}

static std::vector<uint8_t> EncodeText(const wchar_t *text, size_t length, TextEncoding encoding)
{
   std::vector<uint8_t> bytes;
   if (encoding == TextEncoding::UCS4)
   {
      for (size_t i = 0; i < length; i++)
         AppendLittleEndian(&bytes, static_cast<uint32_t>(text[i]), 4);
   }
   else if (encoding == TextEncoding::UCS2)
   {
      std::vector<uint16_t> units(wchar_utf16_len(text, length) + 1);
      size_t count = wchar_to_utf16(text, length, units.data(), units.size());
      for (size_t i = 0; i < count; i++)
         AppendLittleEndian(&bytes, units[i], 2);
   }
   else
   {
      bytes.resize(wchar_utf8_len(text, length) + 1);
      bytes.resize(wchar_to_utf8(text, length, reinterpret_cast<char *>(bytes.data()), bytes.size()));
   }
   return bytes;
}

static uint32_t ReadLittleEndian(const uint8_t *bytes, int width)
{
   uint32_t unit = 0;
   for (int i = 0; i < width; i++)
      unit |= static_cast<uint32_t>(bytes[i]) << (8 * i);
   return unit;
}

// Units that are no Unicode character become U+FFFD, so the text stays
// convertible to UTF-8 wherever the script sends it.
static std::wstring DecodeUCS4(const std::vector<uint8_t> &bytes)
{
   std::wstring text;
   for (size_t offset = 0; offset + 4 <= bytes.size(); offset += 4)
   {
      uint32_t unit = ReadLittleEndian(&bytes[offset], 4);
      if (unit == 0)
         break;
      bool valid = (unit <= 0x10FFFF) && ((unit < 0xD800) || (unit > 0xDFFF));
      text.push_back(valid ? static_cast<wchar_t>(unit) : REPLACEMENT_CHARACTER);
   }
   return text;
}

static std::wstring DecodeUCS2(const std::vector<uint8_t> &bytes)
{
   std::vector<uint16_t> units;
   for (size_t offset = 0; offset + 2 <= bytes.size(); offset += 2)
   {
      uint16_t unit = static_cast<uint16_t>(ReadLittleEndian(&bytes[offset], 2));
      if (unit == 0)
         break;
      units.push_back(unit);
   }
   std::wstring text(utf16_wchar_len(units.data(), units.size()), L'\0');
   text.resize(utf16_to_wchar(units.data(), units.size(), text.data(), text.size() + 1));
   return text;
}

// The encoder counts bytes in an int, and a text's UCS-4 bytes can exceed that.
// Chunks of a multiple of three bytes carry no padding, so their codes join
// into the code of the whole.
static std::string EncodeBase64(const std::vector<uint8_t> &bytes)
{
   constexpr size_t CHUNK_SIZE = 3 * 4096;
   std::string encoded;
   encoded.reserve((bytes.size() + 2) / 3 * 4);
   unsigned char block[CHUNK_SIZE / 3 * 4 + 1];
   for (size_t offset = 0; offset < bytes.size(); offset += CHUNK_SIZE)
   {
      size_t size = std::min(CHUNK_SIZE, bytes.size() - offset);
      int written = LibCrypto().EVP_EncodeBlock(block, &bytes[offset], static_cast<int>(size));
      encoded.append(reinterpret_cast<const char *>(block), written);
   }
   return encoded;
}

int F_Base64Encode(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   int rc = CheckArguments(argc, argv);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   uint32_t length;
   const wchar_t *text = argv[0]->getValueAsString(&length);
   std::vector<uint8_t> bytes = EncodeText(text, length, EncodingFromName(argc, argv));
   *result = vm->createValue(EncodeBase64(bytes).c_str());
   return OVSL_ERR_SUCCESS;
}

int F_Base64Decode(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   int rc = CheckArguments(argc, argv);
   if (rc != OVSL_ERR_SUCCESS)
      return rc;
   std::vector<uint8_t> bytes;
   if (!Base64Decode(argv[0]->getValueAsMBString(), &bytes))
   {
      *result = vm->createValue();
      return OVSL_ERR_SUCCESS;
   }
   switch (EncodingFromName(argc, argv))
   {
      case TextEncoding::UCS4:
         *result = vm->createValue(DecodeUCS4(bytes).c_str());
         break;
      case TextEncoding::UCS2:
         *result = vm->createValue(DecodeUCS2(bytes).c_str());
         break;
      default:
         bytes.push_back(0);
         *result = vm->createValue(reinterpret_cast<const char *>(bytes.data()));
         break;
   }
   return OVSL_ERR_SUCCESS;
}
