// The SVG sanitizer on hostile images: each sanitized image passes xmllint
// and renders with rsvg-convert, loses what could reach outside and the
// characters XML forbids, and keeps what draws; documents that are not one
// <svg> element, or nest deeper than a drawing, are refused. What a browser does with the sanitized
// attack forms is the browser check's (svg-browser-check.py); the rows here
// are the forms that browser ignores but others may not.
#include <ovcore-config-tools-svg.h>

#include <temp-folder.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Returns the raw status of system(), so only 0 means success. A tool that isn't installed also
// gives a non-zero status and makes the test fail rather than pass unnoticed. The command goes
// through the shell unquoted.
int Quietly(const std::string &command)
{
   return system((command + " >/dev/null 2>&1").c_str());
}

void ExpectValidAndDrawable(const std::string &image)
{
   TempFolder folder("svg-sanitizer");
   std::string path = folder.file("image.svg");
   // The stream is a temporary that closes at the end of this statement. The file is therefore
   // complete on disk before the two programs open it.
   std::ofstream(path, std::ios::binary) << image;
   EXPECT_EQ(Quietly("xmllint --noout " + path), 0) << image;
   EXPECT_EQ(Quietly("rsvg-convert -o " + folder.file("image.png") + " " + path), 0) << image;
}

// The depth counts the root element: 1 gives an empty <svg>, and 256 gives the root with 255
// groups inside it.
std::string Nested(size_t depth)
{
   std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\">";
   for (size_t i = 1; i < depth; i++)
      text += "<g>";
   for (size_t i = 1; i < depth; i++)
      text += "</g>";
   return text + "</svg>";
}

// Left without its closing bracket so that a row can add attributes to the root, close it with
// "/>", or open it with ">". The raw strings use the delimiter SVG because many rows contain )"
// inside, which would end a plain raw string.
const std::string SVG_OPEN = R"SVG(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="10" height="10")SVG";
} // namespace

TEST(SvgSanitizer, HostileImagesComeOutValidDrawableAndInert)
{
   // Each row names texts that must vanish and texts that must survive. The search is
   // case-sensitive, and the links row relies on that: the data address on <use> is in lower case
   // and must go, while the one on <image> is in mixed case and must stay.
   struct Case
   {
      const char *name;
      std::string content;
      // In the last row, forbidden characters vanish, while a surrogate reference and a broken
      // UTF-8 byte become U+FFFD. They must go before addresses are judged: "u&#1;rl(" turns into
      // "url(" once the reference is dropped, and only then shows the outside address.
      std::vector<const char *> gone, kept;
   } cases[] = {
       {"elements", SVG_OPEN + R"SVG(><script>x</script><foreignObject><div xmlns="http://www.w3.org/1999/xhtml">x</div></foreignObject><g><a href="#r"><circle r="2"/></a><unknown/><svg:script xmlns:svg="http://www.w3.org/2000/svg">x</svg:script></g><animate attributeName="href"/><set attributeName="fill"/><rect width="5" height="5"/></svg>)SVG",
        {"script", "foreignObject", "<a", "circle", "unknown", "animate", "<set"}, {"<g", "<rect width=\"5\" height=\"5\""}},
       {"attributes", SVG_OPEN + R"SVG( onload="x" ONLOAD="x" on="x" xml:base="http://evil/" xmlns:e="http://www.w3.org/1999/xlink" inkscape:label="x"><rect onmouseover="x" e:href="http://evil/" data-x="1" width="1" height="1" transform="rotate(5) translate(1,2)"/></svg>)SVG",
        {"onload", "ONLOAD", " on=", "xml:base", "evil", "xmlns:e", "inkscape", "onmouseover", "data-x"}, {"transform=\"rotate(5) translate(1,2)\"", "width=\"1\""}},
       {"presentation urls", SVG_OPEN + R"SVG(><defs><linearGradient id="g"/></defs><rect fill="url(http://evil/p.svg#g)" stroke="url( 'https://evil/s#g' )" filter="url(//evil/f#f)" clip-path="url(evil#c)" marker-start="url(http://evil/m#m)" marker-end="u\72l(http://evil/m#m)" mask="url(#g)" width="1" height="1"/><rect fill="url(#g)" style="fill: url(&quot;#g&quot;)" width="2" height="2"/></svg>)SVG",
        {"evil", "\\72"}, {"mask=\"url(#g)\"", "fill=\"url(#g)\"", "style=\"fill: url(&quot;#g&quot;)\""}},
       {"links", SVG_OPEN + R"SVG(><defs><rect id="r" width="1" height="1"/><linearGradient id="a" href="http://evil/g.svg#a"/><pattern id="p" xlink:href="evil.svg#p"/></defs><use xlink:href="#r"/><use href="data:image/png;base64,iVBORw0KGgo="/><image href="data:image/svg+xml;base64,PHN2Zz4=" width="1" height="1"/><image href="DATA:image/PNG;base64,iVBORw0KGgo=" width="1" height="1"/><text><textPath href="#r">t</textPath></text><rect href="#r" width="1" height="1"/></svg>)SVG",
        {"evil", "data:image/png", "svg+xml", "<rect href"}, {"<use xlink:href=\"#r\"", "DATA:image/PNG", "textPath href=\"#r\""}},
       {"style sheets", SVG_OPEN + R"SVG(><style>@IMPORT url(#x);</style><style>rect { fill: red; transform: rotate(1deg); }</style><style>/* */ rect { background: image-set(&quot;#a&quot; 1x) }</style><style><![CDATA[rect {}]]>@\69mport "x";</style><style>@font-face { src: local(x) }</style><style>text { content: "url(http://evil/)"; fill: url(#g) }</style><rect width="1" height="1"/></svg>)SVG",
        {"IMPORT", "image-set", "69mport", "font-face"}, {"fill: red", "content: \"url(http://evil/)\""}},
       {"namespaces", R"SVG(<svg xmlns="http://www.w3.org/2000/svg"><g xmlns="http://www.w3.org/1999/xhtml"><style>rect{}</style></g><rect width="1" height="1"/></svg>)SVG",
        {"xhtml"}, {"<g>", "rect{}"}},
       {"forbidden characters", SVG_OPEN + " id=\"a&#1;b\"><text>c&#x1F;d&#xFFFE;e&#xD800;f\x02g\xC3(h \xC3\xA9&#x10FFFF;</text><style><![CDATA[rect {\x01}]]></style><rect style=\"fill: u&#1;rl(http://evil/)\" width=\"1\" height=\"1\"/></svg>",
        {"&#", "\x01", "\x02", "evil"}, {"id=\"ab\"", "cde\xEF\xBF\xBD" "fg\xEF\xBF\xBD(h \xC3\xA9\xF4\x8F\xBF\xBF</text>", "rect {}"}},
   };
   for (const Case &c : cases)
   {
      // Names the row in each failure, including those raised inside the drawing check.
      SCOPED_TRACE(c.name);
      std::string output;
      ASSERT_TRUE(SanitizeSVGData(c.content, &output));
      ExpectValidAndDrawable(output);
      for (const char *gone : c.gone)
         EXPECT_EQ(output.find(gone), std::string::npos) << gone << " in " << output;
      for (const char *kept : c.kept)
         EXPECT_NE(output.find(kept), std::string::npos) << kept << " not in " << output;
      // Sanitized output must be a fixed point. If removing one piece joined its neighbours into
      // something new to remove, the second pass would differ from the first.
      std::string again;
      ASSERT_TRUE(SanitizeSVGData(output, &again));
      EXPECT_EQ(again, output) << "a second pass changes nothing";
   }
}

TEST(SvgSanitizer, ADocumentThatIsNotOneShallowSvgElementIsRefused)
{
   // Covers a mismatched tag, another root element, plain text, empty input, a second root, an
   // element ahead of the root, and nesting one level and far beyond the limit.
   const std::string documents[] = {
       "<svg><rect></svg>", "<html><body onload=\"x\"/></html>", "not xml at all", "",
       SVG_OPEN + "/>" + SVG_OPEN + " onload=\"x\"><script href=\"http://evil/\"/></svg>",
       "<!-- before --><rect/>" + SVG_OPEN + "/>",
       Nested(257), Nested(100000)};
   for (const std::string &document : documents)
   {
      // The marker shows that a refusal leaves the caller's string as it was, so the return value
      // has to be checked before the output is used.
      std::string output = "untouched";
      // The message is cut to 200 characters because the deepest document is several hundred
      // thousand characters long.
      EXPECT_FALSE(SanitizeSVGData(document, &output)) << document.substr(0, 200);
      EXPECT_EQ(output, "untouched");
   }
   std::string output;
   // Together with the refused 257 this pins the limit at exactly 256 levels, root included.
   EXPECT_TRUE(SanitizeSVGData(Nested(256), &output)) << "as deep as a drawing may nest";
   // A declaration and a comment may stand before the root; the refused document above differs by
   // having an element there.
   EXPECT_TRUE(SanitizeSVGData("<?xml version=\"1.0\"?><!-- drawn by hand -->" + SVG_OPEN + "/>", &output));
}
