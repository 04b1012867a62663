// The handlers of the image library: the pictures of maps, dashboards and
// racks, kept in the server's database.
#pragma once

#include "restapi.h"

int H_ImageLibraryList(Context *context);
int H_ImageLibraryDetails(Context *context);
int H_ImageLibraryData(Context *context);
int H_ImageLibraryUpload(Context *context);
int H_ImageLibraryUpdate(Context *context);
int H_ImageLibraryDelete(Context *context);
