// Finds the "?" parameter markers of an SQL text, skipping quoted texts,
// quoted names and comments, so a question mark inside a literal stays text.
// Header-only: libovdb counts markers with it and the PostgreSQL driver
// rewrites them to $n.
#pragma once

#include <cstddef>

// Calls onMarker(offset) for each marker; returns the number found.
template <typename F> int ScanPlaceholders(const char *sql, F onMarker)
{
   int count = 0;
   for (size_t i = 0; sql[i] != 0; i++)
   {
      char ch = sql[i];
      if (ch == '\'' || ch == '"')
      {
         for (i++; sql[i] != 0 && sql[i] != ch; i++)
            ;
         if (sql[i] == 0)
            break;
      }
      else if (ch == '-' && sql[i + 1] == '-')
      {
         for (; sql[i] != 0 && sql[i] != '\n'; i++)
            ;
         if (sql[i] == 0)
            break;
      }
      else if (ch == '/' && sql[i + 1] == '*')
      {
         for (i += 2; sql[i] != 0 && !(sql[i] == '*' && sql[i + 1] == '/'); i++)
            ;
         if (sql[i] == 0)
            break;
         i++;
      }
      else if (ch == '?')
      {
         onMarker(i);
         count++;
      }
   }
   return count;
}
