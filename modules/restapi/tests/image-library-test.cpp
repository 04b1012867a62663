// The image library over the loaded module: uploads and replacements read
// back by category and byte for byte, SVG images sanitised (and still drawn
// by rsvg-convert), replacements of one image racing each other, and
// built-in images that stay as they are, and the notices connected
// clients get of each change.
#include "audit-rows.h"
#include "core-db-environment.h"
#include "recording-client-session.h"
#include "restapi-server-fixture.h"

#include <ovcore-config-tools-svg.h>
#include <ovcore-security-audit-counter.h>
#include <ovcore-security-audit.h>
#include <ovcore-security-system-rights.h>

#include <ovdb.h>
#include <ovuuid.h>

#include <thread>
#include <vector>

namespace
{
// A 1x1 PNG.
const std::string PNG_PIXEL("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89\0\0\0\rIDATx\x9c"
                            "c\xf8\x0f\0\0\x01\x01\0\x05\x18\xd8N\0\0\0\0IEND\xae B`\x82",
                            67);

// Gives a complete document of 40 by 20 units around the given elements, so the cases differ only
// in what they put inside.
std::string Svg(const std::string &inside)
{
   return R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20" viewBox="0 0 40 20">)" + inside + "</svg>";
}

// Pairs an element that must be removed with one that must stay, so a sanitiser that emptied the
// whole image would be noticed as well.
const std::string SVG_WITH_SCRIPT = Svg(R"(<script>alert("owned")</script><rect x="1" y="1" width="30" height="10" fill="red"/>)");

// Query texts as curl sends them in a URL.
std::string NewGuid()
{
   // The text form of a GUID has 36 characters and a terminator, well within 64.
   char text[64];
   return uuid::generate().toStringA(text);
}

// Letters, digits, '-', '_' and '.' pass as they are, and other bytes become a percent sign with
// two hexadecimal digits: a space turns into %20, a single quote into %27.
std::string UrlEncoded(const std::string &text)
{
   std::string out;
   // Read as unsigned char, because isalnum is undefined for negative values and a negative char
   // would print as more than two digits.
   for (unsigned char c : text)
   {
      if (isalnum(c) || (c == '-') || (c == '_') || (c == '.'))
         out += static_cast<char>(c);
      else
      {
         // Holds exactly the percent sign, two digits and the terminator.
         char hex[4];
         snprintf(hex, sizeof(hex), "%%%02X", c);
         out += hex;
      }
   }
   return out;
}
} // namespace

// Starts only the database writer and the audit log on top of the web server, since no test here
// needs the event side. Images stay stored from one test to the next, so tests keep apart by using
// categories of their own.
class ImageLibraryTest : public RestApiServerTest
{
 protected:
   // The writer has to run because audit records reach their table in the background; the deletion
   // test reads one back.
   static void SetUpTestSuite()
   {
      RestApiServerTest::SetUpTestSuite();
      StartDBWriter();
      ConnectAuditLog();
   }
   static void TearDownTestSuite() { StopDBWriter(); }

   void SetUp() override
   {
      manager = NewUser(SYSTEM_ACCESS_MANAGE_IMAGE_LIB);
      reader = NewUser();
   }

   // A category no other test uses.
   static std::string NewCategory(const char *stem)
   {
      // Counts through the whole run, so two calls with the same stem still differ, such as
      // "svg-4" and "svg-5".
      static int sequence = 0;
      return std::string(stem) + "-" + std::to_string(++sequence);
   }

   // Uploads as the manager and gives the GUID of the new image, or "" if the answer has none. The
   // failure is reported with EXPECT, as a function returning a value cannot use ASSERT, and the
   // test goes on.
   std::string Upload(const std::string &name, const std::string &category, const std::string &data, const char *type)
   {
      ApiReply reply =
          Request(manager, "POST", "/v1/image-library?name=" + UrlEncoded(name) + "&category=" + UrlEncoded(category), data, type);
      EXPECT_EQ(reply.status, 201) << reply.body;
      const char *guid = json_string_value(json_object_get(reply.json.get(), "guid"));
      return (guid != nullptr) ? guid : "";
   }

   // Fetches as a user without any system right, made on the first call and kept, so that repeated
   // reads do not add users.
   static ApiReply Data(const std::string &guid)
   {
      static ApiUser anyone = NewUser();
      return Get(anyone, "/v1/image-library/" + guid + "/data");
   }

   // Keeps the order of the answer, so a comparison with the result checks the sorting too. Each
   // listed image must also carry exactly the category asked for.
   static std::vector<std::string> NamesIn(const std::string &category)
   {
      static ApiUser anyone = NewUser();
      ApiReply reply = Get(anyone, "/v1/image-library?category=" + UrlEncoded(category));
      EXPECT_EQ(reply.status, 200) << reply.body;
      std::vector<std::string> names;
      size_t index;
      json_t *image;
      json_array_foreach(reply.json.get(), index, image)
      {
         EXPECT_STREQ(json_string_value(json_object_get(image, "category")), category.c_str());
         names.push_back(json_string_value(json_object_get(image, "name")));
      }
      return names;
   }

   // A built-in image, as the server's setup stores them.
   static std::string InsertProtectedImage(const std::string &data)
   {
      // Writes the row straight into the table with the protected flag set to 1, past the web API.
      // This works because the handlers look images up in the database for a request.
      std::string guid = NewGuid();
      db_handle_t *hdb = DBConnectionPoolAcquireConnection();
      db_statement_t *statement =
          DBPrepare(hdb, L"INSERT INTO images (guid,name,category,mimetype,protected,image_data) VALUES (?,'built-in','Network','image/png',1,?)");
      EXPECT_NE(statement, nullptr);
      if (statement != nullptr)
      {
         String guidText(guid.c_str());
         DBBind(statement, 1, DB_SQLTYPE_VARCHAR, guidText.cstr(), DB_BIND_TRANSIENT);
         // Bound without a copy, so the bytes have to stay valid until the statement has run; they
         // belong to the caller and do.
         DBBind(statement, 2, DB_SQLTYPE_TEXT, data.data(), data.size(), DB_BIND_STATIC);
         EXPECT_TRUE(DBExecute(statement));
         DBFreeStatement(statement);
      }
      // Outside the condition, so the connection goes back to the pool even when the statement
      // could not be prepared.
      DBConnectionPoolReleaseConnection(hdb);
      return guid;
   }

   // The fixture's requests share their work files, so requests sent at
   // once go through files of their own; the status of the answer.
   int PutOwnFiles(const std::string &guid, const std::string &svg, const std::string &tag)
   {
      // The tag makes the file names unique, and it also ends the image name sent below, which
      // later tells whose request was stored last. Two calls running at once must not share a tag.
      std::string bodyFile = TempPath(("race-in-" + tag).c_str()), statusFile = TempPath(("race-status-" + tag).c_str());
      FILE *f = fopen(bodyFile.c_str(), "wb");
      if (f == nullptr)
         return 0;
      fwrite(svg.data(), 1, svg.size(), f);
      fclose(f);
      // curl drops the answer's body and prints only the status code, which the shell redirects to
      // the status file. The empty Expect header keeps curl from waiting for a "100 Continue"
      // before it sends a large body, and -m 30 bounds the whole request.
      std::string command = "curl -s -m 30 -H 'Expect:' -o /dev/null -w '%{http_code}' -X PUT -H 'Authorization: Bearer " + manager.token +
                            "' -H 'Content-Type: image/svg+xml' --data-binary @" + bodyFile + " 'http://127.0.0.1:" +
                            std::to_string(GetRestAPIPort()) + "/v1/image-library/" + guid + "?name=racer-" + tag + "' > " + statusFile;
      // Stays 0 if curl fails or the file holds no number. The caller compares it with 200, so the
      // failure shows up there and not in the racing thread.
      int status = 0;
      if ((system(command.c_str()) == 0) && ((f = fopen(statusFile.c_str(), "rb")) != nullptr))
      {
         if (fscanf(f, "%d", &status) != 1)
            status = 0;
         fclose(f);
      }
      // Reached after a failed request too, so no work files are left for the next round.
      remove(bodyFile.c_str());
      remove(statusFile.c_str());
      return status;
   }

   // Whether rsvg-convert draws the bytes into a PNG.
   static bool Renders(const std::string &svg)
   {
      // The two names are fixed, so this must not run in two threads at once.
      std::string input = TempPath("render.svg"), output = TempPath("render.png");
      FILE *f = fopen(input.c_str(), "wb");
      if (f == nullptr)
         return false;
      fwrite(svg.data(), 1, svg.size(), f);
      fclose(f);
      // Error output is discarded because the exit code and the first bytes of the output file
      // decide.
      int rc = system(("rsvg-convert -o " + output + " " + input + " 2>/dev/null").c_str());
      std::string png;
      if ((f = fopen(output.c_str(), "rb")) != nullptr)
      {
         char buffer[8];
         // Eight bytes are enough, as only the start of the PNG signature is compared. If no file
         // was written the text stays empty and the comparison fails.
         png.assign(buffer, fread(buffer, 1, sizeof(buffer), f));
         fclose(f);
      }
      remove(input.c_str());
      remove(output.c_str());
      return (rc == 0) && (png.compare(0, 4, "\x89PNG") == 0);
   }

   // Only the manager may change the library; the reader has no system right and stands for an
   // ordinary user.
   ApiUser manager, reader;
};

TEST_F(ImageLibraryTest, UploadsAreListedByCategoryAndServedByteForByte)
{
   // A quote in the category must match itself and nothing else.
   std::string category = NewCategory("it's \"racks\"");
   // Shares its beginning with the first category up to the quote, so a query cut off or broken at
   // the quote could bring the wrong images.
   std::string other = NewCategory("it's");
   // Uploaded in reverse alphabetical order: the list must come back as alpha, zeta, which the
   // order of upload would not give.
   std::string second = Upload("zeta", category, PNG_PIXEL, "image/png");
   // The four extra bytes make this image differ from the other one, so serving the wrong data
   // would show. They are expected back unchanged.
   std::string first = Upload("alpha", category, PNG_PIXEL + "more", "image/jpeg");
   Upload("beta", other, PNG_PIXEL, "image/png");

   EXPECT_EQ(NamesIn(category), (std::vector<std::string>{"alpha", "zeta"}));
   ApiReply all = Get(reader, "/v1/image-library");
   ASSERT_EQ(all.status, 200);
   // Only a lower bound, because images of other tests may be in the library as well.
   EXPECT_GE(json_array_size(all.json.get()), 3u);

   ApiReply details = Get(reader, "/v1/image-library/" + second);
   ASSERT_EQ(details.status, 200) << details.body;
   EXPECT_STREQ(json_string_value(json_object_get(details.json.get(), "guid")), second.c_str());
   EXPECT_STREQ(json_string_value(json_object_get(details.json.get(), "name")), "zeta");
   EXPECT_STREQ(json_string_value(json_object_get(details.json.get(), "mimeType")), "image/png");
   EXPECT_TRUE(json_is_false(json_object_get(details.json.get(), "isProtected")));

   ApiReply data = Data(first);
   ASSERT_EQ(data.status, 200);
   EXPECT_EQ(data.body, PNG_PIXEL + "more");
   EXPECT_NE(data.headers.find("Content-Type: image/jpeg"), std::string::npos) << data.headers;

   // Without a category an upload goes to "Default".
   ApiReply defaulted = Request(manager, "POST", "/v1/image-library?name=plain", PNG_PIXEL, "image/png");
   ASSERT_EQ(defaulted.status, 201);
   EXPECT_STREQ(json_string_value(json_object_get(defaulted.json.get(), "category")), "Default");
}

TEST_F(ImageLibraryTest, RefusedRequestsStoreNothing)
{
   std::string category = NewCategory("refused");
   // One request and the refusal it must meet; an empty reason means that the error body gives
   // none.
   struct Case
   {
      const ApiUser *user;
      const char *method;
      std::string path;
      std::string body;
      int status;
      const char *reason;
   } cases[] = {
      {&reader, "POST", "/v1/image-library?name=x&category=" + category, PNG_PIXEL, 403, ""},
      {&manager, "POST", "/v1/image-library?category=" + category, PNG_PIXEL, 400, "Missing 'name' query parameter"},
      {&manager, "POST", "/v1/image-library?name=&category=" + category, PNG_PIXEL, 400, "Missing 'name' query parameter"},
      {&manager, "POST", "/v1/image-library?name=x&category=" + category, "", 400, "Request body must contain image data"},
      {&manager, "POST", "/v1/image-library?name=x&category=" + category, "<html><script/></html>", 500, "Failed to sanitize image"},
      {&manager, "POST", "/v1/image-library?name=x&category=" + category, "<svg><rect>", 500, "Failed to sanitize image"},
      {&manager, "PUT", "/v1/image-library/00000000-0000-0000-0000-000000000000", PNG_PIXEL, 400, ""},
      {&manager, "PUT", "/v1/image-library/not-a-guid", PNG_PIXEL, 400, ""},
      {&manager, "PUT", "/v1/image-library/" + NewGuid(), PNG_PIXEL, 404, ""},
      {&manager, "DELETE", "/v1/image-library/" + NewGuid(), "", 404, ""},
   };
   for (const Case &c : cases)
   {
      // Every body goes out as SVG, the PNG bytes too. Of the two that reach the sanitiser, the
      // first is well-formed XML whose root is not svg, and the second leaves its elements open.
      ApiReply reply = Request(*c.user, c.method, c.path, c.body, "image/svg+xml");
      EXPECT_EQ(reply.status, c.status) << c.method << " " << c.path << " " << c.body;
      EXPECT_EQ(Reason(reply), c.reason) << c.method << " " << c.path << " " << c.body;
   }
   // The category belongs to this test alone, so an empty list proves that none of the refused
   // uploads was stored.
   EXPECT_TRUE(NamesIn(category).empty());
   EXPECT_EQ(Get(reader, "/v1/image-library/00000000-0000-0000-0000-000000000000").status, 400);
   EXPECT_EQ(Get(reader, "/v1/image-library/" + NewGuid()).status, 404);
   EXPECT_EQ(Data(NewGuid()).status, 404);
}

TEST_F(ImageLibraryTest, ReplacementChangesWhatItGivesAndKeepsTheRest)
{
   std::string category = NewCategory("replaced");
   std::string guid = Upload("logo", category, PNG_PIXEL, "image/png");

   // Sends a name and no body: category, type and bytes must all stay as they were uploaded.
   ApiReply renamed = Request(manager, "PUT", "/v1/image-library/" + guid + "?name=logo-2");
   ASSERT_EQ(renamed.status, 200) << renamed.body;
   EXPECT_STREQ(json_string_value(json_object_get(renamed.json.get(), "category")), category.c_str());
   EXPECT_STREQ(json_string_value(json_object_get(renamed.json.get(), "mimeType")), "image/png");
   EXPECT_EQ(Data(guid).body, PNG_PIXEL);

   std::string newCategory = NewCategory("moved");
   // The opposite case gives category, type and bytes but no name, so the name from the step
   // before, logo-2, must survive.
   ApiReply replaced = Request(manager, "PUT", "/v1/image-library/" + guid + "?category=" + newCategory, PNG_PIXEL + "v2", "image/jpeg");
   ASSERT_EQ(replaced.status, 200) << replaced.body;
   EXPECT_STREQ(json_string_value(json_object_get(replaced.json.get(), "name")), "logo-2");
   // The image has to leave its old category as well as appear in the new one; a copy left behind
   // would be found here.
   EXPECT_TRUE(NamesIn(category).empty());
   EXPECT_EQ(NamesIn(newCategory), std::vector<std::string>{"logo-2"});
   ApiReply data = Data(guid);
   EXPECT_EQ(data.body, PNG_PIXEL + "v2");
   EXPECT_NE(data.headers.find("Content-Type: image/jpeg"), std::string::npos) << data.headers;

   // Sent while the image still exists, so the answer is 403 for the missing right and not 404.
   EXPECT_EQ(Request(reader, "PUT", "/v1/image-library/" + guid + "?name=stolen").status, 403);
   EXPECT_EQ(Request(reader, "DELETE", "/v1/image-library/" + guid).status, 403);

   // Marked just before the deletion, so the records of the upload and the changes above are not
   // among the rows read. Exactly one row may follow.
   int32_t mark = GetLastAuditRecordId();
   EXPECT_EQ(Request(manager, "DELETE", "/v1/image-library/" + guid).status, 204);
   EXPECT_EQ(Get(reader, "/v1/image-library/" + guid).status, 404);
   EXPECT_EQ(Data(guid).status, 404);
   std::vector<AuditRow> audit = ReadAuditRowsAfter(mark);
   ASSERT_EQ(audit.size(), 1u);
   EXPECT_EQ(audit[0].subsystem, L"SYSCFG");
   // The record names the image as it was last called, not as it was uploaded. Widening the GUID
   // character by character is enough because it is plain ASCII.
   EXPECT_EQ(audit[0].message, L"Library image \"logo-2\" [" + std::wstring(guid.begin(), guid.end()) + L"] deleted via REST API");
}

TEST_F(ImageLibraryTest, SvgLosesItsScriptsAndStillDraws)
{
   std::string category = NewCategory("svg");
   // A script under a PNG label would reach a browser that sniffs the bytes.
   for (const char *type : {"image/svg+xml", "image/png"})
   {
      // The same document is sent under both types: the second round expects it to be sanitised
      // because of its bytes, whatever the label says.
      std::string guid = Upload(std::string("drawing ") + type, category, SVG_WITH_SCRIPT, type);
      std::string stored = Data(guid).body;
      EXPECT_EQ(stored.find("script"), std::string::npos) << type << ": " << stored;
      // The harmless shape has to survive; otherwise an empty result would pass the check above.
      EXPECT_NE(stored.find("<rect"), std::string::npos) << type << ": " << stored;
      EXPECT_TRUE(Renders(stored)) << type << ": " << stored;

      // Replacement takes a handler of its own, so it is checked separately from the upload, again
      // under both types.
      ApiReply replaced = Request(manager, "PUT", "/v1/image-library/" + guid, Svg("<script>1</script><circle r=\"5\"/>"), type);
      ASSERT_EQ(replaced.status, 200) << replaced.body;
      stored = Data(guid).body;
      EXPECT_EQ(stored.find("script"), std::string::npos) << type << ": " << stored;
      EXPECT_TRUE(Renders(stored)) << type << ": " << stored;
   }

   std::string guid = Upload("kept", category, PNG_PIXEL, "image/png");
   // The request also carries a new name. The sanitiser must fail before anything is stored, so
   // neither bytes nor name may change.
   ApiReply broken = Request(manager, "PUT", "/v1/image-library/" + guid + "?name=broken", "<svg><g>", "image/svg+xml");
   EXPECT_EQ(broken.status, 500);
   EXPECT_EQ(Reason(broken), "Failed to sanitize image");
   EXPECT_EQ(Data(guid).body, PNG_PIXEL);
   // The std::string on the right makes this a comparison of texts; two plain char pointers would
   // be compared by address.
   EXPECT_EQ(json_string_value(json_object_get(Get(reader, "/v1/image-library/" + guid).json.get(), "name")), std::string("kept"));
}

TEST_F(ImageLibraryTest, RacingReplacementsOfOneSvgEachStoreTheirOwnImage)
{
   std::string guid = Upload("raced", NewCategory("race"), Svg("<rect width=\"1\" height=\"1\"/>"), "image/svg+xml");
   // Large enough that interleaved writes of one work file would show.
   std::string shapes[2];
   // The two images differ in the width of their rectangles, 1 or 2, so a mixture of both would
   // match neither. The positions n % 40 run from 0 to 39 and stay within the width of the view
   // box.
   for (int i = 0; i < 2; i++)
   {
      std::string inside;
      for (int n = 0; n < 2000; n++)
         inside += "<rect x=\"" + std::to_string(n % 40) + "\" width=\"" + std::to_string(i + 1) + "\" height=\"1\"/>";
      shapes[i] = Svg("<script>x()</script>" + inside);
   }
   std::string whole[2];
   // Runs the sanitiser here in the test to get the exact bytes that each request must leave in
   // the library.
   for (int i = 0; i < 2; i++)
      ASSERT_TRUE(SanitizeSVGData(shapes[i], &whole[i]));

   // One round could pass by luck of timing, so the race is run eight times on the same image.
   for (int round = 0; round < 8; round++)
   {
      // Each thread writes only its own element, and the test reads them after both joins, so no
      // lock is needed. The threads take i by value, because the loop goes on changing it while
      // they run.
      int statuses[2] = {};
      std::thread racers[2];
      for (int i = 0; i < 2; i++)
         racers[i] = std::thread([&, i] { statuses[i] = PutOwnFiles(guid, shapes[i], std::to_string(i)); });
      for (std::thread &racer : racers)
         racer.join();
      // Losing the race is no error: both replacements are accepted, and the later one simply
      // stays.
      EXPECT_EQ(statuses[0], 200);
      EXPECT_EQ(statuses[1], 200);
      // The name and the bytes go in one statement: whoever stored last
      // stored its own image, whole.
      std::string name = json_string_value(json_object_get(Get(reader, "/v1/image-library/" + guid).json.get(), "name"));
      ASSERT_TRUE((name == "racer-0") || (name == "racer-1")) << name;
      // The last character of the name is the index of the winner: "racer-1" gives '1' - '0',
      // which is 1, and so whole[1].
      EXPECT_EQ(Data(guid).body, whole[name.back() - '0']) << "round " << round << ", stored by " << name;
   }
}

TEST_F(ImageLibraryTest, BuiltInImagesAreNeitherReplacedNorDeleted)
{
   // The requests come from the manager, who may change ordinary images, so the 403 answers below
   // are due to the protected flag alone.
   std::string guid = InsertProtectedImage(PNG_PIXEL);
   ApiReply replaced = Request(manager, "PUT", "/v1/image-library/" + guid + "?name=mine", PNG_PIXEL + "x", "image/png");
   EXPECT_EQ(replaced.status, 403);
   EXPECT_EQ(Reason(replaced), "Image is protected and cannot be modified");
   ApiReply deleted = Request(manager, "DELETE", "/v1/image-library/" + guid);
   EXPECT_EQ(deleted.status, 403);
   EXPECT_EQ(Reason(deleted), "Image is protected and cannot be deleted");

   // Name, flag and bytes are read back, since a refusal must not leave part of the change behind.
   ApiReply details = Get(reader, "/v1/image-library/" + guid);
   ASSERT_EQ(details.status, 200);
   EXPECT_STREQ(json_string_value(json_object_get(details.json.get(), "name")), "built-in");
   EXPECT_TRUE(json_is_true(json_object_get(details.json.get(), "isProtected")));
   EXPECT_EQ(Data(guid).body, PNG_PIXEL);
}

// An image made built-in or deleted between the handler's read and its
// change: a trigger does that to the row and skips the change itself.
TEST_F(ImageLibraryTest, AChangeMeetingAnImageChangedSinceItWasReadIsRefused)
{
   // The operation is the statement the trigger waits for, and meanwhile is the SQL it runs in
   // place of that statement. The status is the one that fits what the image has become by then.
   struct Case
   {
      const char *method;
      const wchar_t *operation;
      const wchar_t *meanwhile;
      int status;
      const char *reason;
   };
   // An image that turned built-in must give 403 and one that vanished 404, although the handler
   // found it ordinary and present when it read it.
   const Case cases[] = {
       {"PUT", L"UPDATE", L"UPDATE images SET protected=1 WHERE guid=OLD.guid", 403, "Image is protected and cannot be modified"},
       {"PUT", L"UPDATE", L"DELETE FROM images WHERE guid=OLD.guid", 404, ""},
       {"DELETE", L"DELETE", L"UPDATE images SET protected=1 WHERE guid=OLD.guid", 403, "Image is protected and cannot be deleted"},
   };
   for (const Case &c : cases)
   {
      // Each case needs a new image, as the one before was left protected or deleted. The trigger
      // is tied to this GUID, so other rows are untouched.
      std::string guid = Upload("read-first", NewCategory("meanwhile"), PNG_PIXEL, "image/png");
      std::wstring row = L"OLD.guid='" + std::wstring(guid.begin(), guid.end()) + L"'";
      // The inner update changes the flag, so it does not fire the trigger again.
      std::wstring when = row + ((std::wstring(c.operation) == L"UPDATE") ? L" AND NEW.protected=0" : L"");
      // PostgreSQL triggers can only call a function, which has to be created first; the other
      // branch uses SQLite's syntax with the statements inside the trigger.
      bool pgsql = CurrentBackend() == Backend::PostgreSQL;
      if (pgsql)
      {
         // Returning NULL from a BEFORE row trigger makes PostgreSQL skip the row, so the
         // handler's statement succeeds but changes nothing, while the SQL run here stays in
         // effect.
         ExecuteSQL((L"CREATE FUNCTION meanwhile() RETURNS trigger AS $$ BEGIN " + std::wstring(c.meanwhile) +
                     L"; RETURN NULL; END $$ LANGUAGE plpgsql")
                        .c_str());
         ExecuteSQL((L"CREATE TRIGGER meanwhile BEFORE " + std::wstring(c.operation) + L" ON images FOR EACH ROW WHEN (" + when +
                     L") EXECUTE FUNCTION meanwhile()")
                        .c_str());
      }
      else
      {
         // RAISE(IGNORE) does the same in SQLite: it abandons the statement that fired the trigger
         // without an error and without rolling back what the trigger has already done.
         ExecuteSQL((L"CREATE TRIGGER meanwhile BEFORE " + std::wstring(c.operation) + L" ON images WHEN " + when + L" BEGIN " +
                     c.meanwhile + L"; SELECT RAISE(IGNORE); END")
                        .c_str());
      }
      ApiReply reply = Request(manager, c.method, "/v1/image-library/" + guid + "?name=changed");
      // Dropped before the answer is checked, because the next case creates a trigger of the same
      // name. On PostgreSQL the trigger has to go before the function it depends on.
      ExecuteSQL(pgsql ? L"DROP TRIGGER meanwhile ON images" : L"DROP TRIGGER meanwhile");
      if (pgsql)
         ExecuteSQL(L"DROP FUNCTION meanwhile()");
      EXPECT_EQ(reply.status, c.status) << c.method << " " << c.meanwhile << " " << reply.body;
      EXPECT_EQ(Reason(reply), c.reason) << c.method << " " << c.meanwhile;
   }
}

TEST_F(ImageLibraryTest, ConnectedClientsHearOfEveryStoredChange)
{
   // Lives on the stack and is registered by address, so it has to be unregistered before the test
   // ends.
   RecordingClientSession client(reader.id);
   client.enterState(true, true);
   // Registered before the upload, or the notice of the new image would be missed.
   ASSERT_TRUE(RegisterClientSession(&client));
   std::string guid = Upload("noticed", NewCategory("notices"), PNG_PIXEL, "image/png");
   EXPECT_EQ(Request(manager, "PUT", "/v1/image-library/" + guid + "?name=noticed-2").status, 200);
   // Refused by the sanitiser, so nothing is stored and it must not add a notice between the
   // rename and the deletion.
   EXPECT_EQ(Request(manager, "PUT", "/v1/image-library/" + guid, "<svg><g>", "image/svg+xml").status, 500);
   EXPECT_EQ(Request(manager, "DELETE", "/v1/image-library/" + guid).status, 204);
   // Unregistered before the messages are read, and no statement between registering and this one
   // can leave the test early.
   UnregisterClientSession(&client);

   std::vector<uint32_t> flags;
   for (const std::shared_ptr<OVCPMessage> &message : client.sent())
   {
      // Messages with other codes may have reached the session too and are passed over.
      if (message->getCode() != CMD_IMAGE_LIBRARY_UPDATE)
         continue;
      char text[64];
      EXPECT_STREQ(message->getFieldAsGUID(VID_GUID).toStringA(text), guid.c_str());
      // Collected in the order sent, so the final comparison checks number, kind and sequence of
      // the notices at once: 0 for an image stored or changed, 1 for one removed.
      flags.push_back(message->getFieldAsUInt32(VID_FLAGS));
   }
   EXPECT_EQ(flags, (std::vector<uint32_t>{0, 0, 1})) << "created, renamed and removed; the refused change tells nothing";
}
