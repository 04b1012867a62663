// What a terminal session's output is without the terminal's own codes.
#include "ovbytestream.h"

static const uint8_t ESC = 0x1B;
static const uint8_t BEL = 0x07;

// Length of the escape sequence at data[0] (an ESC) within size bytes; a
// sequence cut off by the end of the data runs to the end.
static size_t EscapeSequenceLength(const uint8_t *data, size_t size)
{
   if (size < 2)
      return size;
   size_t i = 2;
   switch (data[1])
   {
      case '[': // CSI: parameter and intermediate bytes, then one final byte
         while ((i < size) && ((data[i] < 0x40) || (data[i] > 0x7E)))
            i++;
         return (i < size) ? i + 1 : size;
      case ']': // OSC: ends with BEL or ESC backslash
         while (i < size)
         {
            if (data[i] == BEL)
               return i + 1;
            if ((data[i] == ESC) && (i + 1 < size) && (data[i + 1] == '\\'))
               return i + 2;
            i++;
         }
         return size;
      case '(':
      case ')':
      case '*':
      case '+':
      case '#':
         return (size < 3) ? size : 3;
      default:
         return 2;
   }
}

static bool IsKeptControlByte(uint8_t b)
{
   return (b == '\t') || (b == '\n') || (b == '\r');
}

void ByteStream::removeTerminalControlCharacters()
{
   size_t out = 0;
   size_t in = 0;
   while (in < m_size)
   {
      uint8_t b = m_buffer[in];
      if (b == ESC)
      {
         in += EscapeSequenceLength(&m_buffer[in], m_size - in);
         continue;
      }
      if (((b < 0x20) && !IsKeptControlByte(b)) || (b == 0x7F))
      {
         in++;
         continue;
      }
      m_buffer[out++] = b;
      in++;
   }
   m_size = out;
   m_pos = out;
}
