// The metadata record every server module exports under the name
// "OVM_metadata": the server and the module information tool read it to learn
// which module a file holds and which server version it was built for.
//
// The layout is a binary format shared with modules built apart from the
// server: fixed offsets, 8-bit zero-terminated texts, no compiler padding.
// The markers let a reader tell this layout from the older one that lacked
// them. A module defines the record once with DEFINE_MODULE_METADATA; it is
// constant data, safe to read from any thread.
#pragma once

#include <ovversion.h>
#include <cstddef>
#include <cstdint>

#define OVM_METADATA_START_MARKER "$$$OVMINFO>$$$"
#define OVM_METADATA_END_MARKER "$$$OVMINFO<$$$"

struct OVM_METADATA
{
   uint32_t size;    // sizeof(OVM_METADATA) in the module's build
   uint32_t unicode; // non-zero: the module keeps text as wide characters
   char startMarker[16];
   char name[64];
   char vendor[128];
   char coreVersion[16];
   char coreBuildTag[32];
   char moduleVersion[16];
   char moduleBuildTag[32];
   char compiler[256];
   char endMarker[16];
};

static_assert(sizeof(OVM_METADATA) == 584);
static_assert(offsetof(OVM_METADATA, unicode) == 4);
static_assert(offsetof(OVM_METADATA, startMarker) == 8);
static_assert(offsetof(OVM_METADATA, name) == 24);
static_assert(offsetof(OVM_METADATA, vendor) == 88);
static_assert(offsetof(OVM_METADATA, coreVersion) == 216);
static_assert(offsetof(OVM_METADATA, coreBuildTag) == 232);
static_assert(offsetof(OVM_METADATA, moduleVersion) == 264);
static_assert(offsetof(OVM_METADATA, moduleBuildTag) == 280);
static_assert(offsetof(OVM_METADATA, compiler) == 312);
static_assert(offsetof(OVM_METADATA, endMarker) == 568);

// Modules are built with the server, so both versions are the server's.
#define DEFINE_MODULE_METADATA(moduleName, moduleVendor)                                                                                   \
   extern "C" __attribute__((visibility("default"))) const OVM_METADATA OVM_metadata = {sizeof(OVM_METADATA),                              \
                                                                                        1,                                                 \
                                                                                        OVM_METADATA_START_MARKER,                         \
                                                                                        moduleName,                                        \
                                                                                        moduleVendor,                                      \
                                                                                        ORVANE_VERSION_STRING_A,                           \
                                                                                        ORVANE_BUILD_TAG_A,                                \
                                                                                        ORVANE_VERSION_STRING_A,                           \
                                                                                        ORVANE_BUILD_TAG_A,                                \
                                                                                        __VERSION__,                                       \
                                                                                        OVM_METADATA_END_MARKER};
