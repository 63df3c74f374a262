#pragma once

// The readers of the element kinds, each called with the tag that opens its element, the stream
// just behind that tag and the parent. Each makes its object below the parent, gives it its
// object generator, reads the body unless the tag is self-closed, and leaves the stream behind
// its own closing tag.

#include <istream>

#include "import/Tag.h"

namespace ostrel {

class OstrelBase;

void tag2OstrelBase(const Tag& tag, std::istream& in, OstrelBase* parent);
void tag2OstrelConstant(const Tag& tag, std::istream& in, OstrelBase* parent);
void tag2OstrelDerivative(const Tag& tag, std::istream& in, OstrelBase* parent);
void tag2OstrelTable(const Tag& tag, std::istream& in, OstrelBase* parent);
void tag2OstrelGrid(const Tag& tag, std::istream& in, OstrelBase* parent);
void tag2OstrelVariable(const Tag& tag, std::istream& in, OstrelBase* parent);
void tag2OstrelPoint(const Tag& tag, std::istream& in, OstrelBase* parent);
void tag2OstrelLink(const Tag& tag, std::istream& in, OstrelBase* parent);
void tag2OstrelExternal(const Tag& tag, std::istream& in, OstrelBase* parent);
void tag2OstrelStochastic(const Tag& tag, std::istream& in, OstrelBase* parent);

}  // namespace ostrel
