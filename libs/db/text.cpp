// Conversions between the wide text of the interface and the UTF-8 of the drivers.
#include "dbinternal.h"
#include <ovunicode.h>

void SetErrorText(wchar_t *buffer, const char *utf8)
{
   if (buffer != nullptr)
      utf8_to_wchar((utf8 != nullptr) ? utf8 : "", -1, buffer, DBDRV_MAX_ERROR_TEXT);
}
