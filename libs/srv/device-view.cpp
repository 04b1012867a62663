// A device's front-panel picture, its elements and images, and the client message that carries
// it.
#include "ovsrv-device-view.h"

#include <ovcp-fields.h>
#include <ovcp.h>

#include <cstring>

DeviceViewElement::DeviceViewElement(int32_t x, int32_t y, int32_t width, int32_t height, int32_t flags, const uint8_t *backgroundColor,
                                     const uint8_t *borderColor, const wchar_t *label, const wchar_t *imageName)
    : x(x), y(y), width(width), height(height), flags(flags), label(MemCopyStringW(label)), imageName(MemCopyStringW(imageName))
{
   memcpy(this->backgroundColor, backgroundColor, 3);
   memcpy(this->borderColor, borderColor, 3);
}

DeviceViewElement::~DeviceViewElement()
{
   MemFree(label);
   MemFree(imageName);
}

DeviceViewImage::DeviceViewImage(const wchar_t *name, const uint8_t *data, size_t size)
    : name(MemCopyStringW(name)), size(size), data(static_cast<uint8_t *>(MemCopyBlock(data, size)))
{
}

DeviceViewImage::~DeviceViewImage()
{
   MemFree(name);
   MemFree(data);
}

static uint32_t PackColor(const uint8_t *color)
{
   return color[0] | (color[1] << 8) | (color[2] << 16);
}

void DeviceView::fillMessage(OVCPMessage *msg) const
{
   msg->setField(VID_NUM_ELEMENTS, static_cast<int32_t>(elements.size()));
   uint32_t fieldId = VID_LIST_BASE;
   for (int i = 0; i < elements.size(); i++, fieldId += 20)
   {
      const DeviceViewElement *e = elements.get(i);
      msg->setField(fieldId, e->x);
      msg->setField(fieldId + 1, e->y);
      msg->setField(fieldId + 2, e->width);
      msg->setField(fieldId + 3, e->height);
      msg->setField(fieldId + 4, e->flags);
      msg->setField(fieldId + 5, PackColor(e->backgroundColor));
      msg->setField(fieldId + 6, PackColor(e->borderColor));
      if (e->label != nullptr)
         msg->setField(fieldId + 7, e->label);
      if (e->imageName != nullptr)
         msg->setField(fieldId + 8, e->imageName);
   }

   msg->setField(VID_NUM_IMAGES, static_cast<int32_t>(images.size()));
   fieldId = VID_LIST_BASE_2;
   for (int i = 0; i < images.size(); i++, fieldId += 10)
   {
      const DeviceViewImage *image = images.get(i);
      if (image->name != nullptr)
         msg->setField(fieldId, image->name);
      msg->setField(fieldId + 1, image->data, image->size);
   }
}
