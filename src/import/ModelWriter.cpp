// Writing objects back as elements of the model language.

#include "engine/Database.h"
#include "engine/OstrelDynamic.h"
#include "engine/OstrelPoint.h"
#include "engine/OstrelTimeDriven.h"
#include "engine/OstrelVariable.h"

namespace ostrel {

void OstrelBase::dumpXML(TextWriter& out) {
    out << "<OstrelBase name=\"" << getName() << "\">\n";
    if (Database* children = hasChildren()) children->dump(out);
    out << "</OstrelBase>\n";
}

void OstrelDynamic::dumpXML(TextWriter& out) { OstrelBase::dumpXML(out); }
void OstrelExternal::dumpXML(TextWriter& out) {
    out << "<OstrelExternal attributes=\"implemented\">";
}
void OstrelTimeDriven::dumpXML(TextWriter& out) { OstrelDynamic::dumpXML(out); }
void OstrelVariable::dumpXML(TextWriter& out) { OstrelTimeDriven::dumpXML(out); }
void OstrelPoint::dumpXML(TextWriter& out) { OstrelTimeDriven::dumpXML(out); }

}  // namespace ostrel
