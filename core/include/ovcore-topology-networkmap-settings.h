// How a client draws a network map: layout, background, default link look,
// sizes and modes. The server stores and sends these as they are; of the
// map's settings only the type, radius, seeds, scripts and flags mean
// something to it, and those the map keeps itself.
#pragma once

#include <ovuuid.h>

#include <cstdint>

// Layout of a map drawn by hand: none, the operator places everything.
#define MAP_LAYOUT_MANUAL 0x7FFF

struct NetworkMapSettings
{
   uint16_t layout = MAP_LAYOUT_MANUAL;
   uuid background;
   double backgroundLatitude = 0;
   double backgroundLongitude = 0;
   int16_t backgroundZoom = 1;
   uint32_t defaultLinkColor = 0xFFFFFFFF;
   uint16_t defaultLinkColorSource = 0;
   uint16_t defaultLinkRouting = 1;
   uint16_t defaultLinkWidth = 0;
   uint16_t defaultLinkStyle = 1;
   // 0x00BBGGRR; the server's default colour for new maps.
   uint32_t backgroundColor = 0xFFFFFF;
   uint16_t objectDisplayMode = 0;
   uint32_t width = 0;
   uint32_t height = 0;
   uint32_t displayPriority = 0;
   uint16_t canvasType = 0;
   uint16_t initialViewMode = 0;
   int32_t linkMergeThreshold = 2;
};
