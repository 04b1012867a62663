// An RGB colour and its CSS texts, for settings and script values that let
// users write a colour as they would in a style sheet. A plain value type.
#pragma once

#include <cstdint>
#include <string>

struct Color
{
   uint8_t red = 0;
   uint8_t green = 0;
   uint8_t blue = 0;

   Color() = default;
   Color(uint8_t r, uint8_t g, uint8_t b) : red(r), green(g), blue(b) {}

   // "#rgb", "#rrggbb", a CSS colour name or "rgb(r, g, b)" (numbers 0 to
   // 255 or percentages, separated by commas or spaces), in any case and
   // with surrounding spaces. Text that is none of these gives black, with
   // valid (may be null) cleared.
   static Color parseCSS(const wchar_t *text, bool *valid = nullptr);

   // "#rrggbb" in lower case when hex is set, else "rgb(r, g, b)".
   std::wstring toCSS(bool hex) const;

   bool operator==(const Color &other) const { return red == other.red && green == other.green && blue == other.blue; }
};
