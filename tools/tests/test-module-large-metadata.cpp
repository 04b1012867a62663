// A module built with a larger record than this server knows: the reader
// warns and takes the fields it knows.
#include <ovcore-kernel-module-metadata.h>

struct LargerMetadata
{
   OVM_METADATA known;
   char extension[16];
};

extern "C" __attribute__((visibility("default")))
const LargerMetadata OVM_metadata = {{sizeof(LargerMetadata), 0, OVM_METADATA_START_MARKER, "LARGER", "Vendor", "9.9.9", "core-tag",
                                      "1.2.3", "module-tag", "compiler", OVM_METADATA_END_MARKER},
                                     "extension"};
