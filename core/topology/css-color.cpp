// CSS colour texts as the colour scripts of map links return them: the
// hexadecimal forms, the rgb() form and the sixteen basic names, and the
// hexadecimal form the script class of links gives back.
#include "ovcore-topology-networkmap-link-container.h"

#include <cwchar>
#include <cwctype>

namespace
{
struct CSSNamedColor
{
   const wchar_t *name;
   uint32_t rgb;
};

const CSSNamedColor s_namedColors[] = {
    {L"black", 0x000000},  {L"silver", 0xC0C0C0}, {L"gray", 0x808080},   {L"white", 0xFFFFFF}, {L"maroon", 0x800000}, {L"red", 0xFF0000},
    {L"purple", 0x800080}, {L"fuchsia", 0xFF00FF}, {L"green", 0x008000}, {L"lime", 0x00FF00}, {L"olive", 0x808000},  {L"yellow", 0xFFFF00},
    {L"navy", 0x000080},   {L"blue", 0x0000FF},   {L"teal", 0x008080},   {L"aqua", 0x00FFFF},
};

uint32_t CSSFromRGB(uint32_t rgb)
{
   return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

bool ParseCSSHex(const wchar_t *digits, uint32_t *color)
{
   size_t length = wcslen(digits);
   if ((length != 3) && (length != 6))
      return false;
   for (size_t i = 0; i < length; i++)
      if (!iswxdigit(digits[i]))
         return false;
   uint32_t value = static_cast<uint32_t>(wcstoul(digits, nullptr, 16));
   if (length == 3)
      value = ((value & 0xF00) * 0x1100) | ((value & 0x0F0) * 0x110) | ((value & 0x00F) * 0x11);
   *color = CSSFromRGB(value);
   return true;
}

bool ParseCSSRGB(const wchar_t *text, uint32_t *color)
{
   unsigned int r, g, b;
   wchar_t end;
   if ((swscanf(text, L"rgb(%u ,%u ,%u %lc", &r, &g, &b, &end) != 4) || (end != L')') || (r > 255) || (g > 255) || (b > 255))
      return false;
   *color = r | (g << 8) | (b << 16);
   return true;
}
} // namespace

bool ParseCSSColor(const wchar_t *text, uint32_t *color)
{
   while (iswspace(*text))
      text++;
   if (*text == L'#')
      return ParseCSSHex(text + 1, color);
   if (wcsncasecmp(text, L"rgb(", 4) == 0)
      return ParseCSSRGB(text, color);
   for (const CSSNamedColor &named : s_namedColors)
   {
      if (wcscasecmp(text, named.name) == 0)
      {
         *color = CSSFromRGB(named.rgb);
         return true;
      }
   }
   return false;
}

String CSSColorText(uint32_t color)
{
   wchar_t text[8];
   swprintf(text, 8, L"#%02x%02x%02x", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
   return String(text);
}
