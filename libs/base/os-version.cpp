// The operating system's name, release and machine type, from uname.
#include "ovosversion.h"

#include <sys/utsname.h>

#include <cstdio>

String GetOSVersionString()
{
   struct utsname info;
   if (uname(&info) != 0)
      return String();
   char text[512];
   snprintf(text, sizeof(text), "%s %s %s", info.sysname, info.release, info.machine);
   return String(text);
}
