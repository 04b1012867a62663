// The map elements' tests: each class is read from its configuration with numbers read leniently
// and written back the same, travels through the client message into the same class, and DCI
// elements count their DCIs; the content copies every element and finds elements by object.
#include "ovcore-topology-networkmap-content.h"

#include <ovcp.h>
#include <ovjson.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
// Gives back one reference to a Jansson value. unique_ptr does not call its deleter for a null
// pointer, so a failed parse needs no special care.
struct JsonRelease
{
   void operator()(json_t *value) const { json_decref(value); }
};
using Json = std::unique_ptr<json_t, JsonRelease>;

// The caller owns the parsed tree. Bad text is recorded as a failure and null is returned; an
// ASSERT cannot be used here because it needs a function returning void.
Json Parse(const char *text)
{
   Json json(json_loads(text, 0, nullptr));
   EXPECT_NE(nullptr, json) << text;
   return json;
}

// toJson hands over a reference that is released here. Comparing the text rather than the tree
// fixes the order of the keys as well as their values.
std::string ApiJson(const NetworkMapElement &element)
{
   Json json(element.toJson());
   return json_document_text(json.get());
}
} // namespace

TEST(NetworkMapElement, EachClassIsReadLenientlyFromItsConfigurationAndWrittenBackTheSame)
{
   // A null savedConfig means that the saved form is not checked for that case.
   struct Case
   {
      int type;
      const char *config;
      const char *apiJson;
      const char *savedConfig;
   };
   // Numbers may come as text or booleans: "0x10" gives 16, "010" is octal and gives 8, true gives
   // 1. An object without a size gets 100 by 100, a decoration 0 by 0. A title that is no string
   // becomes null for the API but an empty string when saved. The saved form has no identifier and
   // no flags, and some keys differ between the two: DCIList against dciList, TextBox against
   // config. Type 17 has no class of its own and keeps only type and position.
   const Case cases[] = {
       {MAP_ELEMENT_OBJECT, R"({"type":1,"posX":"0x10","posY":"010","objectId":"42"})",
        R"({"id":5,"type":1,"posX":16,"posY":8,"flags":1,"objectId":42,"width":100,"height":100})",
        R"({"type":1,"posX":16,"posY":8,"objectId":42,"width":100,"height":100})"},
       {MAP_ELEMENT_OBJECT, R"({"type":1,"objectId":3,"width":"0x20","height":true})",
        R"({"id":5,"type":1,"posX":0,"posY":0,"flags":1,"objectId":3,"width":32,"height":1})", nullptr},
       {MAP_ELEMENT_DECORATION, R"({"type":2,"decorationType":1,"color":"0xFF0000","title":"core","width":300,"height":false})",
        R"({"id":5,"type":2,"posX":0,"posY":0,"flags":1,"decorationType":1,"color":16711680,"title":"core","width":300,"height":0})",
        R"({"type":2,"posX":0,"posY":0,"decorationType":1,"color":16711680,"title":"core","width":300,"height":0})"},
       {MAP_ELEMENT_DECORATION, R"({"type":2,"title":7})",
        R"({"id":5,"type":2,"posX":0,"posY":0,"flags":1,"decorationType":0,"color":0,"title":null,"width":0,"height":0})",
        R"({"type":2,"posX":0,"posY":0,"decorationType":0,"color":0,"title":"","width":0,"height":0})"},
       {MAP_ELEMENT_DCI_CONTAINER, R"({"type":3,"DCIList":"{\"dciList\":[]}"})",
        R"({"id":5,"type":3,"posX":0,"posY":0,"flags":1,"dciList":"{\"dciList\":[]}"})",
        R"({"type":3,"posX":0,"posY":0,"DCIList":"{\"dciList\":[]}"})"},
       {MAP_ELEMENT_DCI_IMAGE, R"({"type":4})", R"({"id":5,"type":4,"posX":0,"posY":0,"flags":1,"dciList":null})",
        R"({"type":4,"posX":0,"posY":0,"DCIList":null})"},
       {MAP_ELEMENT_TEXT_BOX, R"({"type":5,"TextBox":"{\"text\":\"hi\"}"})",
        R"({"id":5,"type":5,"posX":0,"posY":0,"flags":1,"config":"{\"text\":\"hi\"}"})",
        R"({"type":5,"posX":0,"posY":0,"TextBox":"{\"text\":\"hi\"}"})"},
       {17, R"({"type":17,"posX":-3})", R"({"id":5,"type":17,"posX":-3,"posY":0,"flags":1})", R"({"type":17,"posX":-3,"posY":0})"},
   };
   for (const Case &c : cases)
   {
      // The parsed tree is released at the end of this statement, so the element must have taken
      // what it needs from it and may hold no borrowed pointer into it.
      std::unique_ptr<NetworkMapElement> element = CreateMapElement(c.type, 5, Parse(c.config).get(), MAP_ELEMENT_AUTO_GENERATED);
      EXPECT_EQ(c.apiJson, ApiJson(*element)) << c.config;
      if (c.savedConfig != nullptr)
         EXPECT_EQ(c.savedConfig, element->getConfigText()) << c.config;
      std::unique_ptr<NetworkMapElement> copy = element->clone();
      EXPECT_EQ(c.apiJson, ApiJson(*copy)) << "clone of " << c.config;
   }

   // An object element was asked for, but without a configuration the result has type 0 and no
   // object fields. Identifier and flags still come from the arguments.
   std::unique_ptr<NetworkMapElement> unconfigured = CreateMapElement(MAP_ELEMENT_OBJECT, 6, nullptr, 3);
   EXPECT_EQ(R"({"id":6,"type":0,"posX":0,"posY":0,"flags":3})", ApiJson(*unconfigured)) << "no configuration: a plain element";
}

TEST(NetworkMapElement, AClientMessageGivesTheSameClassWithoutFlags)
{
   const char *configs[] = {
       R"({"type":1,"posX":4,"posY":5,"objectId":42,"width":30,"height":40})",
       R"({"type":2,"posX":4,"posY":5,"decorationType":1,"color":255,"title":"t","width":300,"height":200})",
       R"({"type":3,"posX":4,"posY":5,"DCIList":"{}"})",
       R"({"type":5,"posX":4,"posY":5,"TextBox":"{}"})",
       R"({"type":0,"posX":4,"posY":5})",
   };
   // The fields are written one element's block further on, so code that ignored the base it is
   // given would be noticed.
   uint32_t base = MAP_ELEMENT_MESSAGE_BASE + MAP_ELEMENT_MESSAGE_FIELDS;
   for (const char *config : configs)
   {
      Json json = Parse(config);
      // The type is read from the configuration itself, so the class created and the type it names
      // agree.
      std::unique_ptr<NetworkMapElement> element =
          CreateMapElement(static_cast<int>(json_integer_value(json_object_get(json.get(), "type"))), 9, json.get(), 1);
      OVCPMessage msg;
      element->fillMessage(&msg, base);
      EXPECT_EQ(1u, msg.getFieldAsUInt32(base + 4)) << config;
      // The flags are in the message at offset 4, as just checked, but are not taken from it: what
      // a client sends cannot set them.
      std::unique_ptr<NetworkMapElement> received = CreateMapElementFromMessage(msg, base);
      EXPECT_EQ(0u, received->getFlags()) << config;
      // This comparison already holds before the flags are restored because the configuration text
      // does not contain them. The API form does, so it is compared only after copyInternalFields
      // has brought them over from the original.
      EXPECT_EQ(element->getConfigText(), received->getConfigText()) << config;
      received->copyInternalFields(*element);
      EXPECT_EQ(ApiJson(*element), ApiJson(*received)) << config;
   }

   OVCPMessage msg;
   CreateMapElement(MAP_ELEMENT_TEXT_BOX, 9, Parse(R"({"type":5})").get(), 0)->fillMessage(&msg, base);
   EXPECT_FALSE(msg.isFieldExist(base + 10)) << "a text box without text sends none";
}

TEST(NetworkMapElement, DciElementsCountTheirListOrTheirSingleDci)
{
   struct Case
   {
      const char *dciConfig;
      std::vector<uint32_t> counted;
   };
   // Both forms are read, a list or a single DCI, with identifiers as numbers or text. Valid JSON
   // with neither still counts one entry, DCI 0, while text that does not parse counts nothing.
   const Case cases[] = {
       {R"({"dciList":[{"dciId":12},{"dciId":"15"}]})", {12, 15}},
       {R"({"dci":{"dciId":7}})", {7}},
       {R"({"other":1})", {0}},
       {R"({broken)", {}},
   };
   for (const Case &c : cases)
   {
      // The DCI configuration is JSON text held as a string inside the element's JSON. Building it
      // with json_pack saves escaping the quotes in the table above.
      Json config(json_pack("{s:i,s:s}", "type", MAP_ELEMENT_DCI_CONTAINER, "DCIList", c.dciConfig));
      NetworkMapDCIElement element(1, config.get(), 0);
      CountingHashSet<uint32_t> dcis;
      element.updateDciList(&dcis, true);
      EXPECT_EQ(static_cast<int>(c.counted.size()), dcis.size()) << c.dciConfig;
      for (uint32_t id : c.counted)
         EXPECT_TRUE(dcis.contains(id)) << c.dciConfig << " DCI " << id;
      // Passing false takes away exactly what the call with true added, so the set must be empty
      // again, DCI 0 included.
      element.updateDciList(&dcis, false);
      EXPECT_EQ(0, dcis.size()) << c.dciConfig;
   }
}

TEST(NetworkMapContent, CopiesEveryElementAndFindsElementsByObject)
{
   NetworkMapContent content;
   content.elements.push_back(CreateMapElement(MAP_ELEMENT_DECORATION, 1, Parse(R"({"type":2})").get(), 0));
   content.elements.push_back(std::make_unique<NetworkMapObject>(2, 42, 0));
   content.elements.push_back(std::make_unique<NetworkMapObject>(3, 42, 0));
   // A configuration naming another type than the class its column chose.
   content.elements.push_back(CreateMapElement(0, 4, Parse(R"({"type":1,"objectId":43})").get(), 0));
   // Link 1 runs from element 2 to element 3, the two elements that show object 42.
   content.links.emplace_back(1, 2, 0, 3, 0, 0);

   // 0 is the answer for "none", both for an element that shows no object and for an object that
   // no element shows.
   EXPECT_EQ(0u, content.objectIdFromElementId(1));
   EXPECT_EQ(42u, content.objectIdFromElementId(3));
   // Element 4 was created as type 0, so the type 1 and object 43 in its configuration do not make
   // it an object element. Neither lookup may find it, here or from object 43.
   EXPECT_EQ(0u, content.objectIdFromElementId(4));
   EXPECT_EQ(2u, content.elementIdFromObjectId(42)) << "the first of two";
   EXPECT_EQ(0u, content.elementIdFromObjectId(43));

   NetworkMapContent copy(content);
   // The elements are held through pointers, so the copy needs its own clones. Moving the copy's
   // element must leave the original at 0.
   copy.elements[1]->setPosition(7, 8);
   EXPECT_EQ(0, content.elements[1]->getPosX());
   EXPECT_EQ(MAP_ELEMENT_OBJECT, copy.elements[1]->getType());
   // The cast checks that the clone has the real class; a plain element carrying the same type
   // number would pass the check before it.
   EXPECT_NE(nullptr, dynamic_cast<NetworkMapObject *>(copy.elements[2].get()));
   ASSERT_EQ(1u, copy.links.size());
}
