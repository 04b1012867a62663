// The message decoder: every framing case gives the same messages however the reads cut it, input
// after a violation is ignored, the switch to chunks, and a marker that never comes.
#include <ovnetconf.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// Feeds byte streams to NETCONF_MessageDecoder and compares the messages and error state that come
// out. Decode cuts an input into pieces, feeds them in order and returns a DecodedStream, with
// ReadAll draining the finished messages. The table of framing cases runs through it with many
// cuts, while the remaining tests drive one decoder by hand to follow its state across violations,
// a version switch and an oversized message.
struct DecodedStream
{
   std::vector<std::string> messages;
   bool error;

   bool operator==(const DecodedStream &other) const { return messages == other.messages && error == other.error; }
};

// GoogleTest picks this up to print a DecodedStream when a comparison fails, which shows the
// messages instead of raw bytes.
static void PrintTo(const DecodedStream &d, std::ostream *os)
{
   *os << (d.error ? "error after [" : "[");
   for (const std::string &m : d.messages)
      *os << '"' << m << "\" ";
   *os << "]";
}

static std::vector<std::string> ReadAll(NETCONF_MessageDecoder &decoder)
{
   std::vector<std::string> messages;
   uint64_t size;
   // readMessage hands over one message per call and returns null when none is complete. The
   // caller owns the buffer and must release it with free.
   while (char *message = decoder.readMessage(&size))
   {
      // A zero byte follows the message and is not counted in size.
      EXPECT_EQ(message[size], 0);
      messages.emplace_back(message, size);
      free(message);
   }
   return messages;
}

// Feeds the input in pieces that start at the given offsets.
static DecodedStream Decode(NetconfVersion version, uint64_t maxSize, const std::string &input, const std::vector<size_t> &cuts)
{
   // The cuts must ascend and lie within the input, since each piece length is the difference of
   // two offsets. With cuts 1 and 2, "abc" is fed as "a", "b" and "c"; without cuts it goes in
   // whole.
   NETCONF_MessageDecoder decoder(version, maxSize);
   size_t start = 0;
   for (size_t cut : cuts)
   {
      decoder.feed(input.data() + start, cut - start);
      start = cut;
   }
   decoder.feed(input.data() + start, input.size() - start);
   // Braced initialisation runs left to right, so the messages are drained before the error flag
   // is read.
   return DecodedStream{ReadAll(decoder), decoder.hasError()};
}

struct FramingCase
{
   NetconfVersion version;
   // Limits the message content without its framing: with 16, sixteen characters before the marker
   // pass and seventeen fail.
   uint64_t maxSize;
   std::string input;
   // Messages completed before any violation, which stay readable even when error is true.
   std::vector<std::string> messages;
   bool error;
};

// Chunk lengths count line breaks inside the data: 18 covers the message-id attribute and its
// newline. The three chunks join to 4 + 18 + 79 = 101 bytes.
static const std::string RFC_CHUNKED_CLOSE_SESSION =
   "\n#4\n<rpc\n#18\n message-id=\"102\"\n\n#79\n     xmlns=\"urn:ietf:params:xml:ns:netconf:base:1.0\">\n"
   "  <close-session/>\n</rpc>\n##\n";
static const std::string RFC_CLOSE_SESSION_MESSAGE =
   "<rpc message-id=\"102\"\n     xmlns=\"urn:ietf:params:xml:ns:netconf:base:1.0\">\n  <close-session/>\n</rpc>";

// In "a]]>]]]>]]>" the marker starts at the sixth character, so a failed partial match must not
// swallow the brackets that begin the real one. In chunked framing the limit applies to the sum:
// chunks of 5 and 4 exceed 8. A chunk length may reach 4294967295 but not one more, whatever the
// limit, and zero is refused. Blank lines are skipped between messages, not between the chunks of
// one.
static const FramingCase FRAMING_CASES[] = {
   // end-of-message framing
   {NETCONF_VERSION_1_0, 1024, "<hello/>]]>]]>", {"<hello/>"}, false},
   {NETCONF_VERSION_1_0, 1024, "]]>]]>", {""}, false},
   {NETCONF_VERSION_1_0, 1024, "one]]>]]>two]]>]]>thr", {"one", "two"}, false},
   {NETCONF_VERSION_1_0, 1024, "a]]>]]]>]]>", {"a]]>]"}, false},
   {NETCONF_VERSION_1_0, 16, "0123456789abcdef]]>]]>", {"0123456789abcdef"}, false},
   {NETCONF_VERSION_1_0, 16, "ok]]>]]>0123456789abcdefX]]>]]>after]]>]]>", {"ok"}, true},
   {NETCONF_VERSION_1_0, 16, "ok]]>]]>0123456789abcdefXYZ]]>]", {"ok"}, true},
   {NETCONF_VERSION_1_0, UINT64_MAX, "unlimited]]>]]>", {"unlimited"}, false},
   // chunked framing
   {NETCONF_VERSION_1_1, 1024, RFC_CHUNKED_CLOSE_SESSION, {RFC_CLOSE_SESSION_MESSAGE}, false},
   {NETCONF_VERSION_1_1, 1024, "\n#3\nabc\n##\n\n#1\nx\n#2\nyz\n##\n", {"abc", "xyz"}, false},
   {NETCONF_VERSION_1_1, 1024, "\n##\n", {""}, false},
   {NETCONF_VERSION_1_1, 1024, "\r\n\n#3\nabc\n##\n\r\n\n\n#1\nx\n##\n", {"abc", "x"}, false},
   {NETCONF_VERSION_1_1, 8, "\n#8\n12345678\n##\n", {"12345678"}, false},
   {NETCONF_VERSION_1_1, 8, "\n#1\na\n##\n\n#5\nabcde\n#4\nfghi\n##\n", {"a"}, true},
   {NETCONF_VERSION_1_1, 1ULL << 40, "\n#4294967295\n", {}, false},
   {NETCONF_VERSION_1_1, UINT64_MAX, "\n#5\nabcde\n#9\n123456789\n##\n", {"abcde123456789"}, false},
   {NETCONF_VERSION_1_1, 1ULL << 40, "\n#4294967296\n", {}, true},
   {NETCONF_VERSION_1_1, 1024, "\n#1\na\n##\n\n#0\n\n##\n", {"a"}, true},
   {NETCONF_VERSION_1_1, 1024, "\n#3\nabc\r\n##\n", {}, true},
   {NETCONF_VERSION_1_1, 1024, "\n#3\nabc\n\n#1\nd\n##\n", {}, true},
   {NETCONF_VERSION_1_1, 1024, "x\n#1\na\n##\n", {}, true},
   {NETCONF_VERSION_1_1, 1024, "\n#a", {}, true},
   {NETCONF_VERSION_1_1, 1024, "\n#3x", {}, true},
   {NETCONF_VERSION_1_1, 1024, "\n#1\na\n##x", {}, true},
   {NETCONF_VERSION_1_1, 1024, "\n#1\na\n##\n]]>]]>", {"a"}, true},
};

// The same stream must give the same messages however the reads cut it:
// at once, byte by byte, and in two pieces cut at every offset.
TEST(NetconfMessageDecoder, DecodesEveryFramingCaseAlikeHoweverItIsSplit)
{
   for (const FramingCase &c : FRAMING_CASES)
   {
      DecodedStream expected{c.messages, c.error};
      EXPECT_EQ(Decode(c.version, c.maxSize, c.input, {}), expected) << c.input;

      std::vector<size_t> everyByte;
      for (size_t i = 1; i < c.input.size(); i++)
         everyByte.push_back(i);
      EXPECT_EQ(Decode(c.version, c.maxSize, c.input, everyByte), expected) << "byte by byte: " << c.input;

      // Two pieces put the single cut inside each marker, chunk header and data run in turn.
      for (size_t i = 1; i < c.input.size(); i++)
         EXPECT_EQ(Decode(c.version, c.maxSize, c.input, {i}), expected) << "cut at " << i << ": " << c.input;
   }
}

TEST(NetconfMessageDecoder, IgnoresInputAfterAViolationButKeepsEarlierMessages)
{
   NETCONF_MessageDecoder decoder(NETCONF_VERSION_1_1, 1024);
   decoder.feed("\n#2\nok\n##\n\n#0\n", 15);
   ASSERT_TRUE(decoder.hasError());
   decoder.feed("\n#4\nlost\n##\n", 12);
   // Changing the version does not clear the error, so even correctly framed input for the new
   // version is dropped.
   decoder.setVersion(NETCONF_VERSION_1_0);
   decoder.feed("lost]]>]]>", 10);
   EXPECT_EQ(ReadAll(decoder), std::vector<std::string>{"ok"});
}

// Bytes that followed the hello in the same read belong to the next framing.
TEST(NetconfMessageDecoder, SwitchingToChunkedDecodesWhatFollowedTheHello)
{
   NETCONF_MessageDecoder decoder(NETCONF_VERSION_1_0, 1024);
   std::string input = "<hello/>]]>]]>\n#2\nhi\n##\n";
   decoder.feed(input.data(), input.size());
   // Under the first framing the bytes after the marker are just an unfinished second message, so
   // they wait in the decoder.
   EXPECT_EQ(ReadAll(decoder), std::vector<std::string>{"<hello/>"});
   decoder.setVersion(NETCONF_VERSION_1_1);
   // Nothing was fed since the switch: "hi" comes from the bytes already held.
   EXPECT_EQ(ReadAll(decoder), std::vector<std::string>{"hi"});
   decoder.feed("\n#3\nbye\n##\n", 11);
   EXPECT_EQ(ReadAll(decoder), std::vector<std::string>{"bye"});
   EXPECT_FALSE(decoder.hasError());
}

// A peer that never sends a marker cannot make the decoder hold more than
// the maximum message size plus one read.
TEST(NetconfMessageDecoder, EndlessMessageWithoutMarkerFailsOnceOverTheMaximum)
{
   NETCONF_MessageDecoder decoder(NETCONF_VERSION_1_0, 4096);
   std::string block(1000, 'x');
   int feeds = 0;
   // The bound of 100 ends the loop should the decoder never report an error.
   while (!decoder.hasError() && feeds < 100)
   {
      decoder.feed(block.data(), block.size());
      feeds++;
   }
   EXPECT_TRUE(decoder.hasError());
   // Four blocks make 4000 bytes, still within 4096; the fifth makes 5000 and fails.
   EXPECT_EQ(feeds, 5);
   EXPECT_EQ(decoder.readMessage(nullptr), nullptr);
}
