// The link and external elements.

#include <string>

#include "engine/OstrelDynamic.h"
#include "engine/OstrelLink.h"
#include "import/Attributes.h"
#include "import/ElementReaders.h"
#include "import/ReadModel.h"
#include "tools/Comments.h"

namespace ostrel {

// Builds the nodes for link and external elements: attributes first, then the node below its
// parent, then comments and child elements up to the closing tag. Self-closed tags have no body to
// read.
void tag2OstrelLink(const Tag& tag, std::istream& in, OstrelBase* parent) {
    const std::string name = requireName(tag, in);
    const Time start = startTimeAttribute(tag, parent);
    const Time end = endTimeAttribute(tag);
    const std::string generator = generatorAttribute(tag);
    auto* link = new OstrelLink(Name(name), parent, start);
    // The constructor takes only the start time, so the end time follows separately.
    link->setEndTime(end);
    bindGenerator(*link, generator);
    // The target is kept as a name and not looked up here, so it need not have been read yet.
    if (const std::string* target = attribute(tag, "linksName")) link->setLinkName(*target);
    if (!tag.closed) {
        skipComments(in);
        readTags(in, link, "/OstrelLink");
    }
}

void tag2OstrelExternal(const Tag& tag, std::istream& in, OstrelBase* parent) {
    const DynamicAttributes a = dynamicAttributes(tag, in, parent);
    auto* external = new OstrelExternal(Name(a.name), parent, a.function, *a.unit, a.start, a.end);
    bindGenerator(*external, a.generator);
    if (!tag.closed) {
        skipComments(in);
        readTags(in, external, "/OstrelExternal");
    }
}

}  // namespace ostrel
