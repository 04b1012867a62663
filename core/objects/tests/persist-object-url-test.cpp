// A URL's message and JSON forms, as a client sends and reads them.
#include <ovcore-objects-url.h>

#include <ovcp.h>

#include <gtest/gtest.h>
#include <jansson.h>

TEST(PersistObjectUrl, TheMessageFormRoundTripsFromItsBaseField)
{
   ObjectUrl url(7, "https://example.org/ü?a=1&b='2'", "wiki — page");
   OVCPMessage msg;
   url.fillMessage(&msg, 0x1000);
   ObjectUrl copy(msg, 0x1000);
   EXPECT_EQ(copy.getId(), 7u);
   EXPECT_EQ(copy.getUrl(), url.getUrl());
   EXPECT_EQ(copy.getDescription(), url.getDescription());

   // The message has no fields from 0x2000 on, so this object gets the id 0 and an empty URL.
   ObjectUrl missing(msg, 0x2000);
   EXPECT_EQ(missing.getId(), 0u);
   EXPECT_EQ(missing.getUrl(), "");
}

TEST(PersistObjectUrl, TheJsonFormHasIdUrlAndDescription)
{
   json_t *json = ObjectUrl(3, "http://10.0.0.1/", "").toJson();
   char *text = json_dumps(json, JSON_SORT_KEYS | JSON_COMPACT);
   // Sorted keys and compact form give one fixed text to compare. An empty description is written
   // as an empty string and not left out.
   EXPECT_STREQ(text, "{\"description\":\"\",\"id\":3,\"url\":\"http://10.0.0.1/\"}");
   free(text);
   json_decref(json);
}
