// The front-panel picture of a device that a driver may build: elements
// placed on the panel and the images they show. The server only passes it
// on to clients, which give the numbers and colours their meaning.
#pragma once

#include <ovarray.h>
#include <ovtypes.h>

class OVCPMessage;

// Texts are copied; null stays null.
class DeviceViewElement
{
 public:
   int32_t x;
   int32_t y;
   int32_t width;
   int32_t height;
   int32_t flags;
   uint8_t backgroundColor[3];
   uint8_t borderColor[3];
   wchar_t *label;
   wchar_t *imageName;

   DeviceViewElement(int32_t x, int32_t y, int32_t width, int32_t height, int32_t flags, const uint8_t *backgroundColor,
                     const uint8_t *borderColor, const wchar_t *label, const wchar_t *imageName);
   DeviceViewElement(const DeviceViewElement &) = delete;
   DeviceViewElement &operator=(const DeviceViewElement &) = delete;
   ~DeviceViewElement();
};

// Name and bytes are copied; the name may be null.
class DeviceViewImage
{
 public:
   wchar_t *name;
   size_t size;
   uint8_t *data;

   DeviceViewImage(const wchar_t *name, const uint8_t *data, size_t size);
   DeviceViewImage(const DeviceViewImage &) = delete;
   DeviceViewImage &operator=(const DeviceViewImage &) = delete;
   ~DeviceViewImage();
};

class DeviceView
{
 public:
   ObjectArray<DeviceViewElement> elements;
   ObjectArray<DeviceViewImage> images;

   DeviceView() : elements(0, 16, Ownership::True), images(0, 16, Ownership::True) {}

   void fillMessage(OVCPMessage *msg) const;
};
