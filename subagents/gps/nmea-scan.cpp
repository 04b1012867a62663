// The field scanner of NMEA sentences, and the writer that closes a
// sentence with its checksum.
#include "nmea.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Numbers longer than this are not numbers a receiver sends.
const size_t MAX_NUMBER_LENGTH = 255;

// False when the field does not begin with a number of the conversion's base.
bool StoreNumber(char conversion, const char *field, size_t length, va_list *args)
{
   // An overlong field leaves the preset "0" in place, so it is stored as 0 and still counts as
   // scanned.
   char number[MAX_NUMBER_LENGTH + 1] = "0";
   if (length <= MAX_NUMBER_LENGTH)
   {
      memcpy(number, field, length);
      number[length] = 0;
   }
   char *end;
   switch (conversion)
   {
      case 'f':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
         *va_arg(*args, double *) = strtod(number, &end);
         break;
      case 'x':
      case 'X':
         *va_arg(*args, int32_t *) = static_cast<int32_t>(strtol(number, &end, 16));
         break;
      case 'o':
         *va_arg(*args, int32_t *) = static_cast<int32_t>(strtol(number, &end, 8));
         break;
      default:
         *va_arg(*args, int32_t *) = static_cast<int32_t>(strtol(number, &end, 10));
         break;
   }
   // strtod and strtol leave end at the start when nothing converts. Trailing characters are
   // tolerated, so "38*" gives 38.
   return end != number;
}

// Skips the destination of a conversion whose field is empty.
void SkipDestination(char conversion, va_list *args)
{
   // The destination must be taken off the list with its own type even though nothing is written,
   // or the next field would land in the wrong variable.
   if (conversion == 'C')
      va_arg(*args, char *);
   else if (conversion == 's')
      va_arg(*args, std::string *);
   else if (strchr("feEgG", conversion) != nullptr)
      va_arg(*args, double *);
   else
      va_arg(*args, int32_t *);
}

// False when a numeric field does not scan.
bool Store(char conversion, const char *field, size_t length, va_list *args)
{
   if (length == 0)
      SkipDestination(conversion, args);
   else if (conversion == 'C')
      *va_arg(*args, char *) = field[0];
   else if (conversion == 's')
      va_arg(*args, std::string *)->assign(field, length);
   else
      return StoreNumber(conversion, field, length, args);
   return true;
}
} // namespace

// Returns how many conversions succeeded, empty fields included, so callers detect a broken
// sentence by its count. Each destination must match its letter: char for C, std::string for s,
// double for f, e and g, int32_t for the rest.
int NmeaScan(const char *text, size_t length, const char *format, ...)
{
   va_list args;
   va_start(args, format);
   const char *end = text + length;
   const char *p = text;
   int count = 0;
   for (const char *f = format; *f != 0; f++)
   {
      if (*f != '%')
      {
         if (p >= end || *p != *f)
            break;
         p++;
         continue;
      }
      f++;
      size_t width = 0;
      while (*f >= '0' && *f <= '9')
         width = width * 10 + static_cast<size_t>(*f++ - '0');
      char conversion = *f;
      if (conversion == 0 || strchr("CsfeEgGdiuxXo", conversion) == nullptr)
         break;
      size_t fieldLength;
      if (width > 0)
      {
         // Fixed widths split fields that have no separator: "%2d%2d%2d" reads 123519 as 12, 35
         // and 19.
         if (static_cast<size_t>(end - p) < width)
            break;
         fieldLength = width;
      }
      else
      {
         char delimiter = f[1];
         const char *stop = (delimiter != 0) ? static_cast<const char *>(memchr(p, delimiter, static_cast<size_t>(end - p))) : nullptr;
         // The last field of a shortened sentence has no such delimiter and takes all that is
         // left.
         if (stop == nullptr)
            stop = end;
         fieldLength = static_cast<size_t>(stop - p);
         if (conversion == 'C' && fieldLength > 1)
            fieldLength = 1;
      }
      if (!Store(conversion, p, fieldLength, &args))
         break;
      p += fieldLength;
      count++;
   }
   va_end(args);
   return count;
}

void NmeaWriteSentence(char *buffer, size_t size, const char *format, ...)
{
   if (size == 0)
      return;
   va_list args;
   va_start(args, format);
   int length = vsnprintf(buffer, size, format, args);
   va_end(args);
   // The 5 are the star, two hex digits, CR and LF, and the strict comparison leaves room for the
   // terminator: 10 characters need a buffer of at least 16.
   if (length > 0 && static_cast<size_t>(length) + 5 < size)
   {
      unsigned checksum = 0;
      // Starts at 1 because the leading '$' is not part of the checksum; frame() leaves it out
      // likewise.
      for (int i = 1; i < length; i++)
         checksum ^= static_cast<unsigned char>(buffer[i]);
      snprintf(buffer + length, size - static_cast<size_t>(length), "*%02x\r\n", checksum);
      return;
   }
   // A sentence that does not fit is replaced by blanks, so no truncated one is left in the
   // buffer.
   memset(buffer, ' ', size - 1);
   buffer[size - 1] = 0;
}
