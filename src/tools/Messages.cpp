/*
 * Keeps the last error and the warning counts in one log for the process. Errors are recorded and
 * then thrown, while warnings are only counted; the entry points that take a length trim their
 * text and join the same path.
 */
#include "tools/Messages.h"

#include <algorithm>

#include "tools/ProcessState.h"

namespace ostrel {
namespace {

struct MessageLog {
    MyException globalerror{"none"};
    msg::WarningCounts warningMessages;
    int verboseThreshHold = 0;
};

MessageLog& messageLog() {
    static ProcessState<MessageLog> log;
    return *log;
}

std::string_view upToTerminator(const char* text, std::size_t length) {
    // Without a terminator the whole length is used. The view still points into the caller's text.
    return {text, std::find(text, text + length, '\0')};
}

}  // namespace

void msg::error(std::string_view text) {
    messageLog().globalerror.set(std::string(text));
    throw MyException(messageLog().globalerror);
}

void msg::warning(std::string_view text, int level) {
    MessageLog& log = messageLog();
    // With the threshold at 0, level 1 is dropped while 0 and -1 are counted.
    if (level > log.verboseThreshHold) return;
    // The map compares string views directly, so only a text's first warning builds a string.
    auto entry = log.warningMessages.find(text);
    if (entry == log.warningMessages.end()) entry = log.warningMessages.emplace(text, 0).first;
    ++entry->second;
}

const msg::WarningCounts& msg::getWarnings() { return messageLog().warningMessages; }

int& msg::verboseThreshHold() { return messageLog().verboseThreshHold; }

const MyException& msg::globalerror() { return messageLog().globalerror; }

void errormessage(const char* text, std::size_t length) {
    msg::error(upToTerminator(text, length));
}

void warningmessage(const char* text, std::size_t length) {
    msg::warning(upToTerminator(text, length));
}

}  // namespace ostrel
