// The script class "Zone", which so far answers what "NetObj" answers.
#include "ovcore-script-objects-zone.h"

OVSL_ZoneClass g_ovslZoneClass;

OVSL_ZoneClass::OVSL_ZoneClass()
{
   setName(L"Zone");
}
