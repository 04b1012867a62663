// Style text read as a browser's CSS tokenizer reads it, so that no spelling
// hides an import or a fetch: comments are skipped, escapes (\69, \000069,
// \i) decoded in names, strings and URLs, and names compared without regard
// to ASCII letter case. Any @import goes, url() passes only with a fragment
// of the same document, and every other function must be one that only
// computes a value (colours, lengths, transforms, filters, gradients,
// selectors), so image-set(), src(), image() and functions yet to come go.
#include "svg-vocabulary.h"

#include <cctype>
#include <cstdint>
#include <set>
#include <string_view>

namespace
{
const std::set<std::string_view> s_drawingFunctions = {
    "rgb", "rgba", "hsl", "hsla", "hwb", "lab", "lch", "oklab", "oklch", "color", "color-mix", "light-dark",
    "calc", "min", "max", "clamp", "abs", "sign", "round", "mod", "rem", "sin", "cos", "tan", "asin", "acos", "atan", "atan2",
    "pow", "sqrt", "hypot", "log", "exp", "var", "env",
    "matrix", "matrix3d", "translate", "translatex", "translatey", "translatez", "translate3d", "scale", "scalex", "scaley",
    "scalez", "scale3d", "rotate", "rotatex", "rotatey", "rotatez", "rotate3d", "skew", "skewx", "skewy", "perspective",
    "blur", "brightness", "contrast", "drop-shadow", "grayscale", "hue-rotate", "invert", "opacity", "saturate", "sepia",
    "linear-gradient", "radial-gradient", "conic-gradient", "repeating-linear-gradient", "repeating-radial-gradient",
    "repeating-conic-gradient", "cubic-bezier", "steps", "linear", "counter", "counters",
    "inset", "circle", "ellipse", "polygon", "path", "rect",
    "not", "is", "where", "has", "lang", "dir", "nth-child", "nth-last-child", "nth-of-type", "nth-last-of-type"};

const uint32_t REPLACEMENT_CHARACTER = 0xFFFD;

bool IsNewline(char c)
{
   return (c == '\n') || (c == '\r') || (c == '\f');
}

bool IsWhitespace(char c)
{
   return (c == ' ') || (c == '\t') || IsNewline(c);
}

bool IsNameStart(char c)
{
   return isalpha(static_cast<unsigned char>(c)) || (c == '_') || (static_cast<unsigned char>(c) >= 0x80);
}

bool IsNameChar(char c)
{
   return IsNameStart(c) || isdigit(static_cast<unsigned char>(c)) || (c == '-');
}

// The code point a decoded escape stands for, as UTF-8.
void AppendCodePoint(uint32_t code, std::string *out)
{
   if ((code == 0) || (code > 0x10FFFF) || ((code >= 0xD800) && (code <= 0xDFFF)))
      code = REPLACEMENT_CHARACTER;
   if (code < 0x80)
   {
      out->push_back(static_cast<char>(code));
   }
   else if (code < 0x800)
   {
      out->push_back(static_cast<char>(0xC0 | (code >> 6)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
   }
   else if (code < 0x10000)
   {
      out->push_back(static_cast<char>(0xE0 | (code >> 12)));
      out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
   }
   else
   {
      out->push_back(static_cast<char>(0xF0 | (code >> 18)));
      out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
   }
}

class StyleReader
{
 public:
   explicit StyleReader(const std::string &text) : m_text(text) {}

   bool reachesOutside()
   {
      while (m_pos < m_text.size())
      {
         if (startsComment())
            skipComment();
         else if ((peek() == '"') || (peek() == '\''))
            readString();
         else if ((peek() == '@') && startsName(m_pos + 1))
         {
            m_pos++;
            if (readName() == "import")
               return true;
         }
         else if (startsName(m_pos))
         {
            if (startsFunction() && !isAllowedCall())
               return true;
         }
         else
            m_pos++;
      }
      return false;
   }

 private:
   const std::string &m_text;
   size_t m_pos = 0;
   std::string m_name;

   char peek(size_t offset = 0) const { return (m_pos + offset < m_text.size()) ? m_text[m_pos + offset] : 0; }
   char at(size_t pos) const { return (pos < m_text.size()) ? m_text[pos] : 0; }

   bool startsComment() const { return (peek() == '/') && (peek(1) == '*'); }
   void skipComment()
   {
      size_t end = m_text.find("*/", m_pos + 2);
      m_pos = (end == std::string::npos) ? m_text.size() : end + 2;
   }

   bool startsEscape(size_t pos) const { return (at(pos) == '\\') && (pos + 1 < m_text.size()) && !IsNewline(at(pos + 1)); }
   bool startsName(size_t pos) const
   {
      if (at(pos) == '-')
         return IsNameStart(at(pos + 1)) || (at(pos + 1) == '-') || startsEscape(pos + 1);
      return IsNameStart(at(pos)) || startsEscape(pos);
   }

   // Decodes the escape at m_pos (its backslash included) onto out.
   void readEscape(std::string *out)
   {
      m_pos++;
      uint32_t code = 0;
      int digits = 0;
      while ((digits < 6) && isxdigit(static_cast<unsigned char>(peek())))
      {
         char c = peek();
         code = code * 16 + static_cast<uint32_t>(isdigit(static_cast<unsigned char>(c)) ? c - '0' : (tolower(c) - 'a' + 10));
         digits++;
         m_pos++;
      }
      if (digits == 0)
      {
         if (m_pos < m_text.size())
            out->push_back(m_text[m_pos++]);
         else
            AppendCodePoint(REPLACEMENT_CHARACTER, out);
         return;
      }
      AppendCodePoint(code, out);
      if ((peek() == '\r') && (peek(1) == '\n'))
         m_pos += 2;
      else if (IsWhitespace(peek()))
         m_pos++;
   }

   // A name with its escapes decoded, in lower case.
   const std::string &readName()
   {
      m_name.clear();
      while (m_pos < m_text.size())
      {
         if (startsEscape(m_pos))
            readEscape(&m_name);
         else if (IsNameChar(peek()))
            m_name.push_back(m_text[m_pos++]);
         else
            break;
      }
      for (char &c : m_name)
         c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
      return m_name;
   }

   // The string's value; an unescaped line end closes it as a bad string.
   std::string readString()
   {
      char quote = m_text[m_pos++];
      std::string value;
      while ((m_pos < m_text.size()) && (peek() != quote) && !IsNewline(peek()))
      {
         if (peek() == '\\')
         {
            if (IsNewline(peek(1)))
               m_pos += ((peek(1) == '\r') && (peek(2) == '\n')) ? 3 : 2;
            else
               readEscape(&value);
         }
         else
            value.push_back(m_text[m_pos++]);
      }
      if (peek() == quote)
         m_pos++;
      return value;
   }

   // Reads the name at m_pos; true when a parenthesis follows it at once.
   bool startsFunction()
   {
      readName();
      if (peek() != '(')
         return false;
      m_pos++;
      return true;
   }

   bool isAllowedCall()
   {
      if (m_name == "url")
         return readUrlTarget().starts_with('#');
      return s_drawingFunctions.count(m_name) != 0;
   }

   // The target of url(), quoted or not, escapes decoded.
   std::string readUrlTarget()
   {
      while (IsWhitespace(peek()))
         m_pos++;
      if ((peek() == '"') || (peek() == '\''))
         return readString();
      std::string target;
      while ((m_pos < m_text.size()) && (peek() != ')') && !IsWhitespace(peek()))
      {
         if (startsEscape(m_pos))
            readEscape(&target);
         else
            target.push_back(m_text[m_pos++]);
      }
      return target;
   }
};
} // namespace

bool StyleReachesOutside(const std::string &text)
{
   return StyleReader(text).reachesOutside();
}
