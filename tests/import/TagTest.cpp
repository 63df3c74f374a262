/*
 * Feeds short pieces of text through the tag reader and compares the resulting Tag, the text of
 * the error or what is left in the stream. Declared entities stay in a table that outlives a
 * single stream, so the fixture resets the process state before each test and then names the input
 * m.xml, which many of the messages quote. Tests that follow several tags keep one stream and call
 * next() on it; the others use first(), which opens a new stream for each text.
 */
#include "import/Tag.h"

#include <sstream>
#include <string>
#include <vector>

#include "support/Expect.h"
#include "tools/InputFile.h"
#include "tools/ProcessState.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

using Attributes = std::map<std::string, std::string>;

class TagTest : public testing::Test {
protected:
    TagTest() {
        resetProcessState();
        setCurrentInputFileName("m.xml");
    }

    /// The next tag of `in`, read as the reader reads it.
    static Tag next(std::istream& in) {
        Tag tag;
        getTag(in, tag, "m.xml");
        return tag;
    }
    static Tag first(const std::string& text) {
        std::istringstream in(text);
        return next(in);
    }
    /// What is left in the stream.
    static std::string rest(std::istream& in) {
        in.clear();
        // Reads from the current position to the end, so the stream is used up afterwards.
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

// An input and the Tag it must give. The flag closed is for a tag that ends itself, as in <x
// a='1'/>; the closing tag </x> reads as the name /x with closed false.
struct Reading {
    std::string text;
    std::string name;
    Attributes attributes;
    bool closed;
};

TEST_F(TagTest, ReadsNamesAttributesAndClosing) {
    // Blanks are optional except behind the name: in <x/> the slash joins the word, while a blank
    // or a quoted value in front of it makes it the closing mark. In <a='1'> the only word is
    // followed by an equals sign, so it becomes an attribute and the name reads NA.
    const std::vector<Reading> cases{
        {"<x a='1'b='2'>", "x", {{"a", "1"}, {"b", "2"}}, false},
        {"< x  a = '1' >", "x", {{"a", "1"}}, false},
        {"<x a='1'/>", "x", {{"a", "1"}}, true},
        {"<x a='1' />", "x", {{"a", "1"}}, true},
        {"<x />", "x", {}, true},
        {"<x/>", "x/", {}, false},  // the "/" belongs to the word
        {"</>", "/", {}, true},
        {"</x>", "/x", {}, false},
        {"< /x >", "/x", {}, false},
        {"<a='1'>", "NA", {{"a", "1"}}, false},
        {"<x a=\"it's <&>\nstill a\">", "x", {{"a", "it's <&>\nstill a"}}, false},
        {"<x a=''>", "x", {{"a", ""}}, false},
        {"<?pi x?><x>", "x", {}, false},
        {"<?pi?>\n<x>", "x", {}, false},
        {"  <!-- <y> --> <!---->\n<x>", "x", {}, false},
        // Windows line ends read as plain ones.
        {"<OstrelBase\r\n name='a'\r\n/>", "OstrelBase", {{"name", "a"}}, true},
        {"<x\r\n a\r\n=\r\n'1\r\n2'\r\n>", "x", {{"a", "1\n2"}}, false},
    };
    for (const auto& reading : cases) {
        SCOPED_TRACE(reading.text);
        const Tag tag = first(reading.text);
        EXPECT_EQ(tag.name, reading.name);
        EXPECT_EQ(tag.attributes, reading.attributes);
        EXPECT_EQ(tag.closed, reading.closed);
    }
}

TEST_F(TagTest, LeavesTheStreamBehindTheTag) {
    // Reading stops behind the bracket of the first tag, so the text value can be fetched as a
    // word. The next tag must still read as y although getWord has met its bracket.
    std::istringstream in("<x a='1'/>value<y>\n<!-- c --></x>");
    EXPECT_EQ(next(in).name, "x");
    std::string word;
    getWord(in, word);  // takes the "<" of <y> as its delimiter
    EXPECT_EQ(word, "value");
    EXPECT_EQ(next(in).name, "y");
    EXPECT_EQ(next(in).name, "/x");
    EXPECT_EQ(rest(in), "");
}

// An input and a piece of the message it must cause. The piece may stop early, as in the second
// case below, which ends where the third goes on.
struct Failure {
    std::string text;
    std::string error;
};

TEST_F(TagTest, RejectsMalformedTags) {
    // In the quoted input line, || marks the read position: '<x ||<y>' stopped in front of the
    // second bracket. In the last case a DOCTYPE block with two ENTITY declarations is refused, so
    // each entity needs a block of its own.
    const std::vector<Failure> cases{
        {"<x a='1' / >", "getWord: No text found before non white space delimiter."},
        {"</ x>", "getTag: Found two tagnames in one tag namely: '/' and 'x'. Tag may be missing"},
        {"<x y>",
         "getTag: Found two tagnames in one tag namely: 'x' and 'y'. Tag may be missing a "
         "'=' or a '>'"},
        {"<x <y>",
         "getTag: found '<' but expected '>' first\nLine 1 in 'm.xml' reads:\n '<x ||<y>'"},
        {"<x a='1' a='2'>", "getTag: Found two times 'a' in tag 'x'.\nLine 1 in '' reads:"},
        {"\n  abc", "getTag: Didn't find an opening bracket.\nLine 2 in 'm.xml' reads:"},
        {"",
         "peek4comment: reached end of file while searching for comment terminator in file "
         "m.xml"},
        {"<!-- <x> -- >", "peek4comment: reached end of file"},
        {"<?pi>", "peek4comment: reached end of file"},
        {"<x a='1' ",
         "getTag: error or reached end of file before '>' was found while reading: <x a=\"1\"> in "
         "file m.xml"},
        {"<x a='1>",
         "getQuotedString: missing matching quote?\nLine 1 in '' reads:\n '<x a=||'1>'"},
        {"<x a=1>", "getQuotedString: expected opening quote."},
        {"&a <x>", "getTag: failed to read entity. Missing ';'\nLine 1 in 'm.xml'"},
        {"<!DOCTYPE m [\n<!ENTITY a SYSTEM 'a.xml'>\n<!ENTITY b SYSTEM 'b.xml'>\n]>\n<x>",
         "getWord: No text found before non white space delimiter."},
    };
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.text);
        EXPECT_ERROR(first(failure.text), failure.error);
    }
}

TEST_F(TagTest, RefusesAFailedStream) {
    std::istringstream in("<x>");
    // The text itself is well formed, so the error can only come from the state of the stream.
    in.setstate(std::ios::failbit);
    EXPECT_ERROR(next(in), "getTag: received stream with failbit set");
}

TEST_F(TagTest, EntitiesStandForIncludes) {
    // The blocks end in "]>" and in "] >", and the second reference has a blank behind its
    // ampersand; all these forms are accepted.
    std::istringstream in(
        "<!DOCTYPE SimulationModel [\n<!ENTITY a SYSTEM 'a.xml'>\n]>\n"
        "<!DOCTYPE SimulationModel [ <!ENTITY b SYSTEM \"b.xml\"> ] >\n"
        "<SimulationModel>&a;<y>& b;\r\n</SimulationModel>");
    EXPECT_EQ(next(in).name, "SimulationModel");
    // The reader passes both blocks on its way to the first tag, so the table is complete once
    // that tag is returned.
    EXPECT_EQ(Tag::entities(), (Attributes{{"a", "a.xml"}, {"b", "b.xml"}}));

    for (const std::string file : {"a.xml", "b.xml"}) {
        // A reference comes back as a closed tag that carries the declared file as its fileName
        // attribute.
        const Tag include = next(in);
        EXPECT_EQ(include.name, "OstrelIncludeFile");
        EXPECT_EQ(include.attributes, (Attributes{{"fileName", file}}));
        EXPECT_TRUE(include.closed);
        // The tag <y> stands between the two references and has to be taken before the second one
        // can be read.
        if (file == "a.xml") {
            EXPECT_EQ(next(in).name, "y");
        }
    }
    EXPECT_EQ(next(in).name, "/SimulationModel");
}

TEST_F(TagTest, ALaterDeclarationReplacesAnEarlierOne) {
    first("<!DOCTYPE m [ <!ENTITY a SYSTEM 'old.xml'> ]> <x>");
    first("<!DOCTYPE m [ <!ENTITY a SYSTEM 'new.xml'> ]> <x>");
    // This is a third stream without a declaration of its own; the name is found because the table
    // is kept between streams.
    EXPECT_EQ(first("&a; <x>").attributes.at("fileName"), "new.xml");
}

TEST_F(TagTest, AnUndeclaredEntityListsTheDeclaredOnes) {
    // Filled directly, with b first. The map sorts by key, so the listing below begins with a.
    Tag::entities() = {{"b", "b.xml"}, {"a", "a.xml"}};
    testing::internal::CaptureStdout();
    const std::string error = errorOf([] { first("\n&c; <x>"); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\na a.xml\nb b.xml");
    EXPECT_THAT(error, testing::StartsWith("getTag: missing external entity declaration for "
                                           "entity c\nLine 2 in 'm.xml' reads:"));
}

TEST_F(TagTest, ManyDeclarationBlocksDoNotExhaustTheStack) {
    std::string text;
    // Reading each block in a nested call would go 100000 calls deep before the tag is reached, so
    // the blocks must be taken in a loop. All of them declare e, which keeps the table at one
    // entry.
    for (int i = 0; i < 100000; ++i) text += "<!DOCTYPE m [ <!ENTITY e SYSTEM 'f'> ]>\n";
    const Tag tag = first(text + "<x>");
    EXPECT_EQ(tag.name, "x");
    EXPECT_EQ(Tag::entities().at("e"), "f");
}

TEST_F(TagTest, EveryTruncatedModelEndsInAnError) {
    const std::string model =
        "<?xml version='1.0'?>\n<!-- a model -->\n"
        "<!DOCTYPE SimulationModel [ <!ENTITY soil SYSTEM 'soil.xml'> ]>\n"
        "<SimulationModel>\n\t<OstrelBase name='plants'>\n"
        "\t\t<OstrelConstant name='a' unit=\"cm\"/>\n\t\t&soil;\n"
        "\t</OstrelBase>\n</SimulationModel>\n";
    // Cuts the model after every possible number of characters, from none to all but the last line
    // end. Even that longest piece ends in an error, because the read behind the last tag finds no
    // further one.
    for (std::size_t length = 0; length < model.size(); ++length) {
        std::istringstream in(model.substr(0, length));
        std::string error;
        for (int tags = 0; error.empty(); ++tags) {
            // The whole model gives six tags, the include among them, so the seventh read at the
            // latest must fail. The limit of ten ends the test if the reader keeps returning tags
            // without an error.
            ASSERT_LT(tags, 10) << model.substr(0, length);
            try {
                next(in);
            } catch (const MyException& failure) {
                error = failure.what();
            }
        }
    }
}

TEST_F(TagTest, CompareAndWrite) {
    const Tag withAttribute("<x a='1'>");
    const Tag bare("<x>");
    EXPECT_TRUE(withAttribute == bare);
    EXPECT_FALSE(bare == withAttribute);  // the right-hand tag's attributes must all be there
    EXPECT_TRUE(bare != withAttribute);
    EXPECT_FALSE(withAttribute == Tag("<y a='1'>"));
    EXPECT_FALSE(withAttribute == Tag("<x a='2'>"));
    EXPECT_TRUE(withAttribute == "x");
    EXPECT_TRUE(withAttribute != "x ");

    std::ostringstream out;
    // Attributes are written in the order of their names and in double quotes, and the closing
    // slash is not written.
    out << Tag("<x b='2' a=\"1\"/>");
    EXPECT_EQ(out.str(), "<x a=\"1\" b=\"2\">");
}

TEST_F(TagTest, CloseTag) {
    std::istringstream good(" <!-- c --> </x> rest");
    closeTag(good, "x");
    EXPECT_EQ(rest(good), "rest");  // the blanks after a name and its ">" go too

    std::istringstream bad("\n</y>");
    // The expected tag is given with an attribute, yet the message shows its name alone.
    EXPECT_ERROR(closeTag(bad, Tag("<x a='1'>")),
                 "closeTag: expected closing tag for <x> but found </y>.\nLine 2 in 'm.xml'");
}

TEST_F(TagTest, PeekAndUnget) {
    std::istringstream in("<a> <!-- c -->\n <x a='1'/> rest");
    next(in);
    Tag peeked;
    // The comment has 10 characters, the line end and the blank 2, and <x a='1'/> another 10. The
    // blank behind <a> is not counted, since it went with that tag.
    EXPECT_EQ(peekTag(in, peeked), 22);  // from the comment on
    EXPECT_EQ(peeked.name, "x");
    EXPECT_TRUE(peeked.closed);
    EXPECT_EQ(next(in).name, "x");  // the peek left the read position alone

    // Steps back over the 10 characters of the tag just read, so the stream stands at its opening
    // bracket again.
    EXPECT_EQ(ungetTag(in), 10);
    EXPECT_EQ(rest(in), "<x a='1'/> rest");

    std::istringstream noTag("ab");
    // Starts behind the last character. There is no bracket to find on the way back, so the search
    // must stop with an error at the start of the stream.
    noTag.seekg(2);
    EXPECT_ERROR(ungetTag(noTag),
                 "ungetTag: reached beginning of file before finding beginning "
                 "of tag\nLine 0 in 'm.xml' reads:\n '||'");
}

}  // namespace
}  // namespace ostrel
