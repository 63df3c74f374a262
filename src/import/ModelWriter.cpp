// Writing objects back as elements of the model language.

#include "import/ModelWriter.h"

#include "engine/Database.h"
#include "engine/OstrelConstant.h"
#include "engine/OstrelDerivative.h"
#include "engine/OstrelDynamic.h"
#include "engine/OstrelGrid.h"
#include "engine/OstrelLink.h"
#include "engine/OstrelPoint.h"
#include "engine/OstrelStochastic.h"
#include "engine/OstrelTable.h"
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
void OstrelLink::dumpXML(TextWriter& out) { OstrelBase::dumpXML(out); }
void OstrelGrid::dumpXML(TextWriter& out) { OstrelBase::dumpXML(out); }

template <class T, bool I>
void OstrelConstant<T, I>::dumpXML(TextWriter& out) {
    OstrelBase::dumpXML(out);
}
template void OstrelConstant<double>::dumpXML(TextWriter&);
template void OstrelConstant<int>::dumpXML(TextWriter&);
template void OstrelConstant<bool>::dumpXML(TextWriter&);
template void OstrelConstant<std::string>::dumpXML(TextWriter&);
template void OstrelConstant<Coordinate>::dumpXML(TextWriter&);

template <class T>
void OstrelTable<T>::dumpXML(TextWriter& out) {
    OstrelDynamic::dumpXML(out);
}
template void OstrelTable<double>::dumpXML(TextWriter&);

template <class V, class D>
void OstrelStochastic<V, D>::dumpXML(TextWriter& out) {
    OstrelBase::dumpXML(out);
}
template void OstrelStochastic<double, stochastic::Normal>::dumpXML(TextWriter&);
template void OstrelStochastic<double, stochastic::Lognormal>::dumpXML(TextWriter&);
template void OstrelStochastic<double, stochastic::UniformReal>::dumpXML(TextWriter&);
template void OstrelStochastic<double, stochastic::Weibull>::dumpXML(TextWriter&);
template void OstrelStochastic<int, stochastic::UniformInteger>::dumpXML(TextWriter&);
template void OstrelStochastic<Coordinate, stochastic::Normal>::dumpXML(TextWriter&);
template void OstrelStochastic<Coordinate, stochastic::Lognormal>::dumpXML(TextWriter&);
template void OstrelStochastic<Coordinate, stochastic::UniformReal>::dumpXML(TextWriter&);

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
