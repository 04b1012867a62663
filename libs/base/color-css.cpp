// CSS colour texts: the hexadecimal, functional and named forms a user
// copies from a style sheet or a web page.
#include "ovcolor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <iterator>
#include <vector>

namespace
{
struct NamedColor
{
   const wchar_t *name;
   uint32_t rgb;
};

// The CSS named colours, sorted by name for binary search.
const NamedColor s_namedColors[] = {
    {L"aliceblue", 0xF0F8FF},
    {L"antiquewhite", 0xFAEBD7},
    {L"aqua", 0x00FFFF},
    {L"aquamarine", 0x7FFFD4},
    {L"azure", 0xF0FFFF},
    {L"beige", 0xF5F5DC},
    {L"bisque", 0xFFE4C4},
    {L"black", 0x000000},
    {L"blanchedalmond", 0xFFEBCD},
    {L"blue", 0x0000FF},
    {L"blueviolet", 0x8A2BE2},
    {L"brown", 0xA52A2A},
    {L"burlywood", 0xDEB887},
    {L"cadetblue", 0x5F9EA0},
    {L"chartreuse", 0x7FFF00},
    {L"chocolate", 0xD2691E},
    {L"coral", 0xFF7F50},
    {L"cornflowerblue", 0x6495ED},
    {L"cornsilk", 0xFFF8DC},
    {L"crimson", 0xDC143C},
    {L"cyan", 0x00FFFF},
    {L"darkblue", 0x00008B},
    {L"darkcyan", 0x008B8B},
    {L"darkgoldenrod", 0xB8860B},
    {L"darkgray", 0xA9A9A9},
    {L"darkgreen", 0x006400},
    {L"darkgrey", 0xA9A9A9},
    {L"darkkhaki", 0xBDB76B},
    {L"darkmagenta", 0x8B008B},
    {L"darkolivegreen", 0x556B2F},
    {L"darkorange", 0xFF8C00},
    {L"darkorchid", 0x9932CC},
    {L"darkred", 0x8B0000},
    {L"darksalmon", 0xE9967A},
    {L"darkseagreen", 0x8FBC8F},
    {L"darkslateblue", 0x483D8B},
    {L"darkslategray", 0x2F4F4F},
    {L"darkslategrey", 0x2F4F4F},
    {L"darkturquoise", 0x00CED1},
    {L"darkviolet", 0x9400D3},
    {L"deeppink", 0xFF1493},
    {L"deepskyblue", 0x00BFFF},
    {L"dimgray", 0x696969},
    {L"dimgrey", 0x696969},
    {L"dodgerblue", 0x1E90FF},
    {L"firebrick", 0xB22222},
    {L"floralwhite", 0xFFFAF0},
    {L"forestgreen", 0x228B22},
    {L"fuchsia", 0xFF00FF},
    {L"gainsboro", 0xDCDCDC},
    {L"ghostwhite", 0xF8F8FF},
    {L"gold", 0xFFD700},
    {L"goldenrod", 0xDAA520},
    {L"gray", 0x808080},
    {L"green", 0x008000},
    {L"greenyellow", 0xADFF2F},
    {L"grey", 0x808080},
    {L"honeydew", 0xF0FFF0},
    {L"hotpink", 0xFF69B4},
    {L"indianred", 0xCD5C5C},
    {L"indigo", 0x4B0082},
    {L"ivory", 0xFFFFF0},
    {L"khaki", 0xF0E68C},
    {L"lavender", 0xE6E6FA},
    {L"lavenderblush", 0xFFF0F5},
    {L"lawngreen", 0x7CFC00},
    {L"lemonchiffon", 0xFFFACD},
    {L"lightblue", 0xADD8E6},
    {L"lightcoral", 0xF08080},
    {L"lightcyan", 0xE0FFFF},
    {L"lightgoldenrodyellow", 0xFAFAD2},
    {L"lightgray", 0xD3D3D3},
    {L"lightgreen", 0x90EE90},
    {L"lightgrey", 0xD3D3D3},
    {L"lightpink", 0xFFB6C1},
    {L"lightsalmon", 0xFFA07A},
    {L"lightseagreen", 0x20B2AA},
    {L"lightskyblue", 0x87CEFA},
    {L"lightslategray", 0x778899},
    {L"lightslategrey", 0x778899},
    {L"lightsteelblue", 0xB0C4DE},
    {L"lightyellow", 0xFFFFE0},
    {L"lime", 0x00FF00},
    {L"limegreen", 0x32CD32},
    {L"linen", 0xFAF0E6},
    {L"magenta", 0xFF00FF},
    {L"maroon", 0x800000},
    {L"mediumaquamarine", 0x66CDAA},
    {L"mediumblue", 0x0000CD},
    {L"mediumorchid", 0xBA55D3},
    {L"mediumpurple", 0x9370DB},
    {L"mediumseagreen", 0x3CB371},
    {L"mediumslateblue", 0x7B68EE},
    {L"mediumspringgreen", 0x00FA9A},
    {L"mediumturquoise", 0x48D1CC},
    {L"mediumvioletred", 0xC71585},
    {L"midnightblue", 0x191970},
    {L"mintcream", 0xF5FFFA},
    {L"mistyrose", 0xFFE4E1},
    {L"moccasin", 0xFFE4B5},
    {L"navajowhite", 0xFFDEAD},
    {L"navy", 0x000080},
    {L"oldlace", 0xFDF5E6},
    {L"olive", 0x808000},
    {L"olivedrab", 0x6B8E23},
    {L"orange", 0xFFA500},
    {L"orangered", 0xFF4500},
    {L"orchid", 0xDA70D6},
    {L"palegoldenrod", 0xEEE8AA},
    {L"palegreen", 0x98FB98},
    {L"paleturquoise", 0xAFEEEE},
    {L"palevioletred", 0xDB7093},
    {L"papayawhip", 0xFFEFD5},
    {L"peachpuff", 0xFFDAB9},
    {L"peru", 0xCD853F},
    {L"pink", 0xFFC0CB},
    {L"plum", 0xDDA0DD},
    {L"powderblue", 0xB0E0E6},
    {L"purple", 0x800080},
    {L"rebeccapurple", 0x663399},
    {L"red", 0xFF0000},
    {L"rosybrown", 0xBC8F8F},
    {L"royalblue", 0x4169E1},
    {L"saddlebrown", 0x8B4513},
    {L"salmon", 0xFA8072},
    {L"sandybrown", 0xF4A460},
    {L"seagreen", 0x2E8B57},
    {L"seashell", 0xFFF5EE},
    {L"sienna", 0xA0522D},
    {L"silver", 0xC0C0C0},
    {L"skyblue", 0x87CEEB},
    {L"slateblue", 0x6A5ACD},
    {L"slategray", 0x708090},
    {L"slategrey", 0x708090},
    {L"snow", 0xFFFAFA},
    {L"springgreen", 0x00FF7F},
    {L"steelblue", 0x4682B4},
    {L"tan", 0xD2B48C},
    {L"teal", 0x008080},
    {L"thistle", 0xD8BFD8},
    {L"tomato", 0xFF6347},
    {L"turquoise", 0x40E0D0},
    {L"violet", 0xEE82EE},
    {L"wheat", 0xF5DEB3},
    {L"white", 0xFFFFFF},
    {L"whitesmoke", 0xF5F5F5},
    {L"yellow", 0xFFFF00},
    {L"yellowgreen", 0x9ACD32},
};

Color FromRGB(uint32_t rgb)
{
   return Color(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
}

bool ParseNamed(const std::wstring &text, Color *color)
{
   auto found = std::lower_bound(std::begin(s_namedColors), std::end(s_namedColors), text,
                                 [](const NamedColor &entry, const std::wstring &name) { return wcscmp(entry.name, name.c_str()) < 0; });
   if ((found == std::end(s_namedColors)) || (text != found->name))
      return false;
   *color = FromRGB(found->rgb);
   return true;
}

bool ParseHex(const std::wstring &text, Color *color)
{
   std::wstring digits = text.substr(1);
   if (((digits.size() != 3) && (digits.size() != 6)) || (digits.find_first_not_of(L"0123456789abcdef") != std::wstring::npos))
      return false;
   if (digits.size() == 3)
      digits = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
   *color = FromRGB(static_cast<uint32_t>(wcstoul(digits.c_str(), nullptr, 16)));
   return true;
}

// One component of rgb(): a number or a percentage, clamped to 0 to 255
// as style sheets do.
bool ParseComponent(const std::wstring &text, uint8_t *value)
{
   size_t minus = text.rfind(L'-');
   if (text.empty() || (text.find_first_not_of(L"-0123456789.%") != std::wstring::npos) || ((minus != std::wstring::npos) && (minus != 0)))
      return false;
   bool percent = (text.back() == L'%');
   std::wstring number = percent ? text.substr(0, text.size() - 1) : text;
   std::wstring digits = (number.compare(0, 1, L"-") == 0) ? number.substr(1) : number;
   if (digits.empty() || (digits.find(L'%') != std::wstring::npos) || (std::count(digits.begin(), digits.end(), L'.') > 1) ||
       (digits == L"."))
      return false;
   double parsed = wcstod(number.c_str(), nullptr);
   if (percent)
      parsed = parsed * 255.0 / 100.0;
   *value = static_cast<uint8_t>(std::lround(std::clamp(parsed, 0.0, 255.0)));
   return true;
}

bool ParseFunctional(const std::wstring &text, Color *color)
{
   if ((text.compare(0, 4, L"rgb(") != 0) || (text.back() != L')'))
      return false;
   std::wstring inner = text.substr(4, text.size() - 5);
   bool commas = inner.find(L',') != std::wstring::npos;
   std::vector<std::wstring> parts;
   std::wstring current;
   for (wchar_t c : inner)
   {
      bool separator = commas ? (c == L',') : iswspace(c);
      if (separator)
      {
         if (commas || !current.empty())
            parts.push_back(current);
         current.clear();
      }
      else if (!iswspace(c))
      {
         current.push_back(c);
      }
   }
   if (commas || !current.empty())
      parts.push_back(current);
   uint8_t rgb[3];
   if (parts.size() != 3)
      return false;
   for (size_t i = 0; i < 3; i++)
      if (!ParseComponent(parts[i], &rgb[i]))
         return false;
   *color = Color(rgb[0], rgb[1], rgb[2]);
   return true;
}
} // namespace

Color Color::parseCSS(const wchar_t *text, bool *valid)
{
   std::wstring normalized;
   for (const wchar_t *p = (text != nullptr) ? text : L""; *p != 0; p++)
      normalized.push_back(static_cast<wchar_t>(towlower(*p)));
   size_t start = normalized.find_first_not_of(L" \t\r\n");
   size_t end = normalized.find_last_not_of(L" \t\r\n");
   normalized = (start == std::wstring::npos) ? std::wstring() : normalized.substr(start, end - start + 1);

   Color color;
   bool parsed = !normalized.empty() && ((normalized[0] == L'#') ? ParseHex(normalized, &color)
                                                                 : (ParseFunctional(normalized, &color) || ParseNamed(normalized, &color)));
   if (valid != nullptr)
      *valid = parsed;
   return parsed ? color : Color();
}

std::wstring Color::toCSS(bool hex) const
{
   wchar_t text[32];
   if (hex)
      swprintf(text, 32, L"#%02x%02x%02x", red, green, blue);
   else
      swprintf(text, 32, L"rgb(%u, %u, %u)", red, green, blue);
   return text;
}
