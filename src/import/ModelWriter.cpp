// Writing objects back as elements of the model language.

#include "import/ModelWriter.h"

#include "engine/Database.h"
#include "engine/OstrelDynamic.h"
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

void dumpModel(TextWriter& out) {
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>";
    out << "\n<?xml-stylesheet type=\"text/xsl\" href=\"XML/outlineview.xsl\" ?>";
    out << "\n<!--Modeldump. note that the dump may not be complete.-->";
    out << "\n<SimulationModel name=\"notimplemented\" data=\"notimplemented\" "
           "id=\"notimplemented\">";
    if (OstrelBase* origin = originObject()) origin->dumpXML(out);
    out << "\n</SimulationModel>";
}

}  // namespace ostrel
