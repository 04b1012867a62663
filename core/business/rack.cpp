// A rack as creation makes it, with defaults for a height, width or depth not given.
#include "ovcore-business-rack.h"

#include <ovtext.h>

static int32_t SizeOr(int size, int32_t defaultSize)
{
   return (size >= 1) ? size : defaultSize;
}

Rack::Rack(const wchar_t *rackName, int height, int width, int depth)
    : DataCollectionTarget(rackName, 0), m_height(SizeOr(height, 42)), m_width(SizeOr(width, 600)), m_depth(SizeOr(depth, 1000))
{
}
