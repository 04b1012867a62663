// The operating system description of the running host, from uname.
#include "ovosversion.h"

#include <cstdio>
#include <sys/utsname.h>

String GetOSVersionString()
{
   struct utsname info;
   if (uname(&info) != 0)
      return String();
   char text[1024];
   snprintf(text, sizeof(text), "%s %s %s", info.sysname, info.release, info.machine);
   StringBuffer description;
   description.appendUtf8String(text);
   return String(description);
}
