// The allow-lists of sanitized SVG images. An attribute a browser may read as
// style (every presentation attribute is parsed as a CSS value) passes the
// same check as style text, so url(), image-set() and the like in fill,
// mask, filter, cursor or any other attribute cannot reach another host.
#include "svg-vocabulary.h"

#include <cstring>
#include <set>
#include <string_view>
#include <strings.h>

namespace
{
using NameSet = std::set<std::string_view>;

const NameSet s_elements = {
    "svg", "g", "defs", "symbol", "use", "path", "rect", "circle", "ellipse", "line", "polyline", "polygon", "text", "tspan",
    "textPath", "linearGradient", "radialGradient", "stop", "pattern", "clipPath", "mask", "filter", "feBlend", "feColorMatrix",
    "feComponentTransfer", "feComposite", "feConvolveMatrix", "feDiffuseLighting", "feDisplacementMap", "feDropShadow", "feFlood",
    "feGaussianBlur", "feImage", "feMerge", "feMergeNode", "feMorphology", "feOffset", "fePointLight", "feSpecularLighting",
    "feSpotLight", "feTile", "feTurbulence", "feFuncR", "feFuncG", "feFuncB", "feFuncA", "marker", "style", "title", "desc",
    "metadata", "image"};

// Geometry, structure and presentation: nothing here runs or links by
// itself, and values still pass the style check.
const NameSet s_attributes = {
    // structure
    "id", "class", "style", "lang", "xml:lang", "xml:space", "version", "baseProfile", "viewBox", "preserveAspectRatio",
    "transform", "width", "height", "x", "y", "type", "media",
    // shapes and paths
    "x1", "y1", "x2", "y2", "cx", "cy", "r", "rx", "ry", "fx", "fy", "fr", "d", "points", "pathLength",
    // paint servers, clipping, masking and markers
    "gradientUnits", "gradientTransform", "spreadMethod", "offset", "patternUnits", "patternContentUnits", "patternTransform",
    "clipPathUnits", "maskUnits", "maskContentUnits", "markerUnits", "markerWidth", "markerHeight", "refX", "refY", "orient",
    // text
    "dx", "dy", "rotate", "textLength", "lengthAdjust", "startOffset", "method", "spacing", "side",
    // filters
    "filterUnits", "primitiveUnits", "in", "in2", "result", "mode", "values", "tableValues", "slope", "intercept", "amplitude",
    "exponent", "operator", "k1", "k2", "k3", "k4", "order", "kernelMatrix", "divisor", "bias", "targetX", "targetY", "edgeMode",
    "kernelUnitLength", "preserveAlpha", "surfaceScale", "diffuseConstant", "specularConstant", "specularExponent", "scale",
    "xChannelSelector", "yChannelSelector", "stdDeviation", "radius", "baseFrequency", "numOctaves", "seed", "stitchTiles",
    "azimuth", "elevation", "z", "pointsAtX", "pointsAtY", "pointsAtZ", "limitingConeAngle",
    // presentation attributes
    "fill", "fill-opacity", "fill-rule", "stroke", "stroke-width", "stroke-opacity", "stroke-linecap", "stroke-linejoin",
    "stroke-miterlimit", "stroke-dasharray", "stroke-dashoffset", "opacity", "color", "display", "visibility", "overflow",
    "clip", "clip-path", "clip-rule", "mask", "filter", "marker", "marker-start", "marker-mid", "marker-end", "flood-color",
    "flood-opacity", "lighting-color", "stop-color", "stop-opacity", "color-interpolation", "color-interpolation-filters",
    "color-rendering", "shape-rendering", "text-rendering", "image-rendering", "paint-order", "vector-effect", "mix-blend-mode",
    "isolation", "transform-origin", "cursor", "pointer-events", "enable-background", "font", "font-family", "font-size",
    "font-size-adjust", "font-stretch", "font-style", "font-variant", "font-weight", "letter-spacing", "word-spacing",
    "text-anchor", "text-decoration", "dominant-baseline", "alignment-baseline", "baseline-shift", "writing-mode",
    "direction", "unicode-bidi", "white-space"};

// The elements whose link draws something of the document.
const NameSet s_linkingElements = {"use", "image", "feImage", "pattern", "linearGradient", "radialGradient", "filter", "textPath"};
// The elements that show an image, and so may embed a raster one.
const NameSet s_imageElements = {"image", "feImage"};

const char *const SVG_NAMESPACE = "http://www.w3.org/2000/svg";
const char *const XLINK_NAMESPACE = "http://www.w3.org/1999/xlink";

bool HasPrefixCaseless(const char *text, const char *prefix)
{
   return strncasecmp(text, prefix, strlen(prefix)) == 0;
}

// Raster images only: an embedded SVG document is a document of its own.
bool IsEmbeddedRasterImage(const char *value)
{
   for (const char *type : {"data:image/png", "data:image/jpeg", "data:image/gif", "data:image/webp", "data:image/bmp"})
   {
      if (HasPrefixCaseless(value, type))
      {
         char next = value[strlen(type)];
         return (next == ';') || (next == ',');
      }
   }
   return false;
}

bool IsAllowedLink(const char *element, const char *value)
{
   if (s_linkingElements.count(element) == 0)
      return false;
   return (value[0] == '#') || ((s_imageElements.count(element) != 0) && IsEmbeddedRasterImage(value));
}
} // namespace

bool IsAllowedSvgElement(const char *name)
{
   return s_elements.count(name) != 0;
}

bool IsAllowedSvgAttribute(const char *element, const char *name, const char *value)
{
   if ((strcmp(name, "href") == 0) || (strcmp(name, "xlink:href") == 0))
      return IsAllowedLink(element, value);
   if (strcmp(name, "xmlns") == 0)
      return strcmp(value, SVG_NAMESPACE) == 0;
   if (strcmp(name, "xmlns:xlink") == 0)
      return strcmp(value, XLINK_NAMESPACE) == 0;
   return (s_attributes.count(name) != 0) && !StyleReachesOutside(value);
}
