/*
 * Checks how comments and processing instructions are recognised and skipped in an input stream,
 * and which file name the errors report. The look-ahead functions must find a comment's length
 * without moving the read position, whereas skipping does move it. The fixture resets the process
 * state first, which the test of the initially empty file name relies on.
 */
#include "tools/Comments.h"

#include <sstream>

#include "support/Expect.h"
#include "tools/FreshProcess.h"
#include "tools/InputFile.h"

namespace ostrel {
namespace {

using Comments = FreshProcess;

// The current input file name is appended to this text, so the tests compare the complete message.
constexpr const char* endOfFile =
    "peek4comment: reached end of file while searching for comment terminator in file ";

/// The length that the comment test reports, or -1 for no comment; the read position must stay.
std::int64_t commentLength(const std::string& text) {
    std::istringstream in(text);
    std::int64_t length = 0;
    const bool found = peek4comment(in, length);
    // A stream left in a failed state gives -1 here, so this also checks that the state was
    // restored.
    EXPECT_EQ(in.tellg(), 0) << text;
    return found ? length : -1;
}

TEST_F(Comments, RecognisesCommentsAndInstructions) {
    // Lengths count from the read position through the closing ">", including leading blanks: two
    // blanks and the 21 characters of the instruction give 23. A "--" inside the text does not end
    // a comment.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"<!-->", 5},
        {"<!--->", 6},
        {"<!-- a -- b --> <x>", 15},
        {"  <?xml version=\"1.0\"?><x>", 23},
        {"?pi?>", 5},  // the "<" may be gone already
        {"!-- text -->x", 12},
        {"<!x>", -1},
        {"<x>", -1},
        {"<!-x>", -1},
        {"12 <", -1},
    };
    for (const auto& [text, length] : cases) EXPECT_EQ(commentLength(text), length) << text;

    std::istringstream in("<!-- c -->");
    std::string scanned;
    std::int64_t length = 0;
    EXPECT_TRUE(peek4comment(in, scanned, length));
    // The scanned text holds what was read up to, but not including, the final ">".
    EXPECT_EQ(scanned, "<!-- c --");
}

// The quick look may only say "none" where the full look finds none and leaves the stream as it
// was; it must say so for the common case of a tag or a number.
TEST_F(Comments, QuickLookAgreesWithTheFullOne) {
    // False means "not certain", not "there is a comment": "a" holds none, yet the quick look
    // leaves it to the full one.
    const std::pair<const char*, bool> cases[] = {
        {"<x>", true},      {"12 <", true},   {"<<", true},     {"< !-- x -->", true},
        {"a", false},       {"<!-->", false}, {"?pi?>", false}, {"!-- text -->x", false},
        {"  <?a?>", false}, {"<?pi", false},  {"<", false},     {"", false},
    };
    for (const auto& [text, plain] : cases) {
        std::istringstream in(text);
        EXPECT_EQ(plainlyNoComment(in), plain) << text;
        EXPECT_EQ(in.tellg(), 0) << text;
        // The full look runs only for the plain cases, as it raises an error on unterminated text
        // such as "<?pi".
        if (plain) {
            EXPECT_EQ(commentLength(text), -1) << text;
        }
    }
    std::istringstream failed("<x>");
    failed.setstate(std::ios::failbit);
    // A stream that has already failed gives no grounds for a "none".
    EXPECT_FALSE(plainlyNoComment(failed));
}

TEST_F(Comments, EndOfInputIsAnError) {
    setCurrentInputFileName("plants/maize.xml");
    // Blank or empty input counts as unfinished too, and "<!-" could still become a comment,
    // whereas "<!-x>" could not.
    for (const char* text : {"<!-- open", "<?pi", "", "   ", "<!-"}) {
        EXPECT_EQ(errorOf([&] { commentLength(text); }),
                  std::string(endOfFile) + "plants/maize.xml")
            << text;
    }
}

TEST_F(Comments, SkipCommentsStopsBeforeWhatFollows) {
    std::istringstream in("<?a?><!-- b -->  <!---->\n 42");
    skipComments(in);
    // 5 + 10 characters of comments, 2 blanks and 7 more of comment make 24: blanks between
    // comments are passed, but the newline after the last one is left unread.
    EXPECT_EQ(in.tellg(), 24);
    std::istringstream tag("  <?a?><x/>");
    skipComments(tag);
    EXPECT_EQ(tag.peek(), '<');
    EXPECT_EQ(tag.tellg(), 7);
}

TEST_F(Comments, CurrentInputFile) {
    EXPECT_EQ(getCurrentInputFileName(), "");
    EXPECT_EQ(getCurrentInputDirName(), "");
    setMainInputFile("models/run.xml");
    EXPECT_EQ(getCurrentInputFileName(), "models/run.xml");
    EXPECT_EQ(getCurrentInputDirName(), "models/");
    setCurrentInputFileName("models/plants/maize.xml");
    EXPECT_EQ(getCurrentInputFileName(), "models/plants/maize.xml");
    // The directory still comes from the main file; changing the current file name alters only the
    // name.
    EXPECT_EQ(getCurrentInputDirName(), "models/");
    setMainInputFile("run.xml");
    // A main file without a directory part resets the directory to empty.
    EXPECT_EQ(getCurrentInputDirName(), "");
}

}  // namespace
}  // namespace ostrel
