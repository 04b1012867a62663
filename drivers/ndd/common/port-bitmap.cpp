// Decodes SNMP port lists into VLAN member ports.
#include "ndd-port-bitmap.h"

void DecodePortBitmap(const uint8_t *bitmap, size_t length, VlanInfo *vlan, BitmapPortForm form, bool flag)
{
   for (size_t i = 0; i < length; i++)
   {
      for (int bit = 7; bit >= 0; bit--)
      {
         if ((bitmap[i] & (1 << bit)) == 0)
            continue;
         uint32_t port = static_cast<uint32_t>(8 * i + (8 - bit));
         if (form == BitmapPortForm::NUMBER)
         {
            vlan->add(port, flag);
         }
         else
         {
            InterfacePhysicalLocation location;
            location.port = port;
            vlan->add(location, flag);
         }
      }
   }
}
