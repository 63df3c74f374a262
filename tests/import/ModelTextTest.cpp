/*
 * Tests the low-level scanning of model text: splitting words, skipping comments and describing a
 * stream position for error messages. Each case reads from a string stream and then looks at what
 * is left in it, because the next scanning step goes on from there.
 */
#include "import/ModelText.h"

#include <sstream>
#include <string>
#include <vector>

#include "support/Expect.h"
#include "tools/ProcessState.h"

namespace ostrel::scan {
namespace {

class ModelTextTest : public testing::Test {
protected:
    // The end-of-file message of peek4comment takes its file name from this shared setting, so it
    // needs a known value.
    ModelTextTest() {
        resetProcessState();
        currentFileName() = "m.xml";
    }
};

TEST_F(ModelTextTest, WordsEndAtTheirDelimiters) {
    struct Case {
        std::string text;
        std::string word;
        char delimiter;
        std::string rest;
    };
    // The delimiter is the first character after the word that is not a blank. An '=' or '>' is
    // taken from the stream, but the first letter of a next word is reported and left there: "name
    // value " gives 'v' and leaves "value ".
    const std::vector<Case> cases{
        {"  name='", "name", '=', "'"}, {"name  value ", "name", 'v', "value "},
        {"name  > ", "name", '>', " "}, {"x/>", "x/", '>', ""},
        {"a\r\nb", "a\r", 'b', "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        std::string word;
        char delimiter = 0;
        getWord(in, word, delimiter);
        EXPECT_EQ(word, c.word);
        EXPECT_EQ(delimiter, c.delimiter);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.rest);
    }
    std::string word;
    // The '<' ends the word before it has a single character.
    std::istringstream none("<");
    EXPECT_ERROR(getWord(none, word), "getWord: No text found");
    // Only blanks follow the word, so the search for a delimiter runs into the end of the stream.
    std::istringstream atEnd("word  ");
    EXPECT_ERROR(getWord(atEnd, word), "getWord: Failbit in stream is set after trying to read");
}

TEST_F(ModelTextTest, FilePositionMarksTheFailure) {
    const std::string text = "<a>\n\n  <a x=1>  \nnext";
    const auto positionAt = [&](std::size_t offset) {
        std::istringstream in(text);
        in.seekg(static_cast<std::streamoff>(offset));
        return filePosition(in, "m.xml");
    };
    EXPECT_EQ(positionAt(text.find('1')), "\nLine 3 in 'm.xml' reads:\n '<a x=||1>'");
    // The offset lies in the blanks after the tag. They are trimmed from the message, and the mark
    // is put before the closing '>'.
    EXPECT_EQ(positionAt(text.find('1') + 3), "\nLine 3 in 'm.xml' reads:\n '<a x=1||>'");
    EXPECT_EQ(positionAt(0), "\nLine 0 in 'm.xml' reads:\n '||'");
    // At the start of a line the previous line is named, as it stands.
    EXPECT_EQ(positionAt(text.find("next")), "\nLine 3 in 'm.xml' reads:\n '  <a x=1>  '");
}

TEST_F(ModelTextTest, CommentsAndProcessingInstructions) {
    struct Case {
        std::string text;
        bool found;
        std::int64_t length;
    };
    // The length counts from the stream position, leading blanks included. Text whose '<' has
    // already been read is recognised too.
    const std::vector<Case> cases{
        {"<!-->x", true, 5},       {"<!--->x", true, 6},   {"<!-- a -- b -->x", true, 15},
        {" <?p ? >?>x", true, 10}, {"!-- c -->", true, 9}, {"?a?>x", true, 4},
        {"<!x>", false, 0},        {" <x>", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        // Starting at -1 shows that the length is set to 0 when nothing is found.
        std::int64_t length = -1;
        EXPECT_EQ(peek4comment(in, length), c.found);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(in.tellg(), 0);
    }
    // Empty and blank input are errors as well, not a plain "not found". "<?x>" fails because only
    // "?>" ends an instruction.
    for (const std::string cut : {"", "  ", "<!-- a -", "<?x>"}) {
        std::istringstream in(cut);
        std::int64_t length = 0;
        EXPECT_ERROR(peek4comment(in, length),
                     "peek4comment: reached end of file while searching for comment terminator in "
                     "file m.xml");
    }
}

TEST_F(ModelTextTest, SkipCommentsLeavesTheBlanksBeforeAValue) {
    std::istringstream in("<?a?>\n<!-- b --> 12");
    skipComments(in);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), " 12");
}

}  // namespace
}  // namespace ostrel::scan
