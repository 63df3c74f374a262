// Writing objects back as elements of the model language. A dump is a main model file: what it
// holds reads back into the same tree, to the six digits that numbers are written with.

#include <limits>
#include <string>
#include <string_view>

#include "engine/Database.h"
#include "engine/Indentation.h"
#include "engine/OstrelConstant.h"
#include "engine/OstrelDynamic.h"
#include "engine/OstrelGrid.h"
#include "engine/OstrelLink.h"
#include "engine/OstrelPoint.h"
#include "engine/OstrelStochastic.h"
#include "engine/OstrelTable.h"
#include "engine/OstrelTimeDriven.h"
#include "engine/OstrelVariable.h"
#include "import/ReadModel.h"
#include "tools/InputFile.h"
#include "tools/Messages.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

/// The element name and the type word of a type text: "OstrelConstant<double>" gives
/// "OstrelConstant" and "double"; "OstrelVariable" has no type word.
struct TypeText {
    std::string element;
    std::string word;
};

TypeText splitType(const std::string& type) {
    const std::size_t open = type.find('<');
    if (open == std::string::npos) return {type, {}};
    return {type.substr(0, open), type.substr(open + 1, type.size() - open - 2)};
}

/// A new line at the present depth.
void newLine(TextWriter& out) { out << '\n' << indentPrint(); }

/// ' name="value"'. Values have no escapes: one that holds a double quote goes between single
/// quotes, or it would not read back.
void writeAttribute(TextWriter& out, std::string_view name, std::string_view value) {
    const bool doubleQuoted = value.find('"') != std::string_view::npos;
    if (doubleQuoted && value.find('\'') != std::string_view::npos) {
        msg::warning("dumpXML: the value of '" + std::string(name) +
                     "' holds both kinds of quote and will not read back: " + std::string(value));
    }
    const char quote = doubleQuoted && value.find('\'') == std::string_view::npos ? '\'' : '"';
    out << ' ' << name << '=' << quote << value << quote;
}

void writeAttribute(TextWriter& out, std::string_view name, double value) {
    out << ' ' << name << "=\"" << value << '"';
}

void writeNameAttributes(TextWriter& out, const OstrelBase& object) {
    writeAttribute(out, "name", object.getName());
    writeAttribute(out, "prettyName", object.getPrettyName());
}

/// A new line, "<", the element name, the name attributes and the type word if there is one.
void writeOpening(TextWriter& out, const OstrelBase& object, const TypeText& type) {
    newLine(out);
    out << '<' << type.element;
    writeNameAttributes(out, object);
    if (!type.word.empty()) {
        writeAttribute(out, "type", type.word);
        out << ' ';
    }
}

void writeTimes(TextWriter& out, const OstrelBase& object) {
    if (object.getStartTime() > 0) writeAttribute(out, "startTime", object.getStartTime());
    if (object.getEndTime() > 0) writeAttribute(out, "endTime", object.getEndTime());
}

void writeGenerator(TextWriter& out, const OstrelBase& object) {
    if (Database* children = object.hasChildren()) {
        const std::string generator = children->getObjectGeneratorName();
        if (!generator.empty()) writeAttribute(out, "objectGenerator", generator);
    }
}

/// Whether the object is a template or lies below one: like the tree walk, the dump lets no
/// generator run there, since a template holds no plant for it to work on.
bool inTemplate(const OstrelBase& object) {
    for (const OstrelBase* o = &object; o; o = o->getParent()) {
        if (findWord(o->getName(), "Template")) return true;
    }
    return false;
}

/// Whether the object has children to write; lets its generator run for the first time, except
/// in a template.
bool hasLiveChildren(const OstrelBase& object) {
    Database* children = object.hasChildren();
    return children && !children->empty(anyTime, !inTemplate(object));
}

/// ">", the children one level deeper and the closing tag; or "/>" when there are none.
void writeChildrenAndClose(TextWriter& out, const OstrelBase& object, std::string_view element) {
    if (!hasLiveChildren(object)) {
        out << "/>";
        return;
    }
    out << '>';
    object.hasChildren()->dump(out);
    newLine(out);
    out << "</" << element << '>';
}

/// " >" and the rows of a table or grid, a key and a value each, one level deeper.
template <class Rows>
void writeRows(TextWriter& out, const Rows& rows) {
    out << " >";
    indentIncrease();
    for (const auto& [key, value] : rows) {
        newLine(out);
        out << key << '\t' << value;
    }
    indentDecrease();
}

/// The registered name of the model function, or "doNothing" for none: a dump must load again.
std::string functionName(const OstrelDynamic& object) {
    return object.hasRateFunction() ? object.getRateFunctionName() : "doNothing";
}

template <class T>
void writeValue(TextWriter& out, const T& value) {
    out << value;
}

}  // namespace

void dumpModel(TextWriter& out) {
    indent() = 0;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>";
    out << "\n<?xml-stylesheet type=\"text/xsl\" href=\"" << getCurrentInputDirName()
        << "XML/outlineview.xsl\" ?>";
    newLine(out);
    out << "<!--Modeldump. note that the dump may not be complete.-->";
    newLine(out);
    out << "<SimulationModel name=\"notimplemented\" data=\"notimplemented\" "
           "id=\"notimplemented\">";
    indentIncrease();
    if (OstrelBase* origin = originObject()) origin->dumpXML(out);
    indentDecrease();
    newLine(out);
    out << "</SimulationModel>";
}

void dumpModel(TextWriter& out, OstrelBase& object) { object.dumpXML(out); }

void OstrelBase::dumpXML(TextWriter& out) {
    const TypeText type = splitType(getType());
    if (type.element != "OstrelBase") {
        msg::warning("OstrelBase::dumpXML: dumpXML not implemented for " + type.element);
    }
    writeOpening(out, *this, type);
    writeTimes(out, *this);
    writeGenerator(out, *this);
    writeChildrenAndClose(out, *this, type.element);
}

void OstrelDynamic::dumpXML(TextWriter& out) {
    const TypeText type = splitType(getType());
    writeOpening(out, *this, type);
    writeAttribute(out, "unit", unit().name.text());
    writeTimes(out, *this);
    writeAttribute(out, "function", functionName(*this));
    writeChildrenAndClose(out, *this, type.element);
}

void OstrelExternal::dumpXML(TextWriter& out) { OstrelDynamic::dumpXML(out); }

void OstrelTimeDriven::dumpXML(TextWriter& out) {
    const TypeText type = splitType(getType());
    msg::warning("OstrelTimeDriven::dumpXML: dumpXML not implemented for " + type.element +
                 "Using generic implementation which may be incomplete");
    writeOpening(out, *this, type);
    writeTimes(out, *this);
    writeAttribute(out, "function", functionName(*this));
    if (integrationMethod_) writeAttribute(out, "integrationFunction", getIntegrationFunction());
    writeChildrenAndClose(out, *this, type.element);
}

namespace {

/// The opening tag of a variable or point up to, not including, its ">".
void writeTimeDrivenTag(TextWriter& out, OstrelTimeDriven& object, std::string_view element,
                        bool withUnit) {
    newLine(out);
    out << '<' << element;
    writeNameAttributes(out, object);
    if (withUnit) writeAttribute(out, "unit", object.unit().name.text());
    writeTimes(out, object);
    writeAttribute(out, "function", functionName(object));
    writeAttribute(out, "integrationFunction", object.getIntegrationFunction());
    // Steps set by the model go along: an uptake may need short ones to converge.
    if (object.minTimeStep() != defaultMinTimeStep) {
        writeAttribute(out, "minTimeStep", object.minTimeStep());
    }
    if (object.maxTimeStep() != defaultMaxTimeStep) {
        writeAttribute(out, "maxTimeStep", object.maxTimeStep());
    }
    if (object.preferedTimeStep() != defaultMaxTimeStep) {
        writeAttribute(out, "preferedTimeStep", object.preferedTimeStep());
    }
    if (!object.garbageCollectionIsOn()) writeAttribute(out, "garbageCollectionOff", "true");
}

/// Whether a variable's history is its start entry alone, with a rate not computed yet.
bool startOnly(const OstrelTimeDriven& object, const History<StateRate>& history) {
    return history.size() == 1 && history[0].rate.estimate &&
           history.time(0) == object.getStartTime() && object.getStartTime() >= 0;
}
bool startOnly(const OstrelTimeDriven&, const History<MovingCoordinate>&) { return false; }

template <class Value>
void writeHistory(TextWriter& out, OstrelTimeDriven& object, const History<Value>& history,
                  std::string_view element) {
    const bool children = hasLiveChildren(object);
    if (!children && history.empty()) {
        out << "/>";
        return;
    }
    out << '>';
    if (startOnly(object, history)) {
        // The rate is still to be computed: the state alone reads back so.
        newLine(out);
        out << history[0].state;
    } else {
        for (std::size_t i = 0; i < history.size(); ++i) {
            newLine(out);
            out << history.time(i) << '\t' << history[i];
        }
    }
    if (children) object.hasChildren()->dump(out);
    newLine(out);
    out << "</" << element << '>';
}

}  // namespace

void OstrelVariable::dumpXML(TextWriter& out) {
    writeTimeDrivenTag(out, *this, "OstrelVariable", true);
    writeHistory(out, *this, history_, "OstrelVariable");
}

void OstrelPoint::dumpXML(TextWriter& out) {
    writeTimeDrivenTag(out, *this, "OstrelPoint", false);
    writeHistory(out, *this, history_, "OstrelPoint");
}

void OstrelLink::dumpXML(TextWriter& out) {
    newLine(out);
    out << "<OstrelLink";
    writeNameAttributes(out, *this);
    writeTimes(out, *this);
    if (!linkName().empty()) writeAttribute(out, "linksName", linkName());
    writeChildrenAndClose(out, *this, "OstrelLink");
}

void OstrelGrid::dumpXML(TextWriter& out) {
    newLine(out);
    out << "<OstrelGrid";
    writeAttribute(out, "name", getName());
    writeAttribute(out, "unit", unit().name.text());
    writeAttribute(out, "prettyName", getPrettyName());
    const char* method = nullptr;
    switch (method_) {
        case Method::nearestNeighbourInterpolation:
            method = "nearestNeighbourInterpolation";
            break;
        case Method::inverseDistanceWeightedAverage:
            method = "inverseDistanceWeightedAverage";
            break;
        case Method::diffuseSpots:
            method = "diffuseSpots";
            break;
        default:
            break;  // the default, which no element can name
    }
    if (method) writeAttribute(out, "interpolationMethod", method);
    writeRows(out, values_);
    if (Database* children = hasChildren()) children->dump(out);
    newLine(out);
    out << "</OstrelGrid>";
}

template <class T, bool I>
void OstrelConstant<T, I>::dumpXML(TextWriter& out) {
    const TypeText type = splitType(getType());
    const bool emptyText = std::is_same_v<T, std::string> && value_ == T{};
    newLine(out);
    out << "<OstrelConstant";
    writeNameAttributes(out, *this);
    writeAttribute(out, "type", type.word);
    writeAttribute(out, "unit", unit().name.text());
    writeTimes(out, *this);
    // A tiller goes on forming its nodal roots after a reload.
    writeGenerator(out, *this);
    if (emptyText) {
        // An empty value line would not read back: a self-closed element keeps the empty text,
        // and a directive brings its children.
        out << "/>";
        if (hasLiveChildren(*this)) {
            newLine(out);
            out << "<OstrelDirective";
            writeAttribute(out, "path", getName());
            out << '>';
            hasChildren()->dump(out);
            newLine(out);
            out << "</OstrelDirective>";
        }
        return;
    }
    out << '>';
    indentIncrease();
    newLine(out);
    writeValue(out, value_);
    indentDecrease();
    if (Database* children = hasChildren()) children->dump(out);
    newLine(out);
    out << "</OstrelConstant>";
}
template void OstrelConstant<double>::dumpXML(TextWriter&);
template void OstrelConstant<int>::dumpXML(TextWriter&);
template void OstrelConstant<bool>::dumpXML(TextWriter&);
template void OstrelConstant<std::string>::dumpXML(TextWriter&);
template void OstrelConstant<Coordinate>::dumpXML(TextWriter&);

template <class T>
void OstrelTable<T>::dumpXML(TextWriter& out) {
    newLine(out);
    out << "<OstrelTable";
    writeAttribute(out, "name_column1", nameColumn1_.text());
    writeAttribute(out, "unit_column1", column1UnitName().text());
    writeAttribute(out, "name_column2", getName());
    writeAttribute(out, "unit_column2", unit().name.text());
    writeAttribute(out, "prettyName", getPrettyName());
    writeAttribute(out, "interpolationMethod", stepInterpolation_ ? "step" : "linear");
    // A table made during the run (at a plant's planting, say) is not there before it.
    writeTimes(out, *this);
    // A time table that a model function extends (the soil's values at a root surface) goes on
    // being extended after a reload.
    if (hasRateFunction()) writeAttribute(out, "function", getRateFunctionName());
    writeRows(out, values_);
    if (hasLiveChildren(*this)) hasChildren()->dump(out);
    newLine(out);
    out << "</OstrelTable>";
}
template void OstrelTable<double>::dumpXML(TextWriter&);

template <class V, class D>
void OstrelStochastic<V, D>::dumpXML(TextWriter& out) {
    newLine(out);
    out << "<OstrelStochastic";
    writeNameAttributes(out, *this);
    writeAttribute(out, "type", splitType(getType()).word);
    writeAttribute(out, "unit", unit().name.text());
    if constexpr (std::is_same_v<D, stochastic::UniformReal> ||
                  std::is_same_v<D, stochastic::UniformInteger>) {
        writeAttribute(out, "distribution", "uniform");
    } else if constexpr (std::is_same_v<D, stochastic::Normal>) {
        writeAttribute(out, "distribution", "normal");
        writeAttribute(out, "mean", firstParameter_);
        writeAttribute(out, "stdev", secondParameter_);
    } else if constexpr (std::is_same_v<D, stochastic::Lognormal>) {
        writeAttribute(out, "distribution", "lognormal");
        writeAttribute(out, "mean_transformed", firstParameter_);
        writeAttribute(out, "stdev_transformed", secondParameter_);
    } else {
        writeAttribute(out, "distribution", "weibull");
        writeAttribute(out, "shape", firstParameter_);
        writeAttribute(out, "scale", secondParameter_);
    }
    if (minimum_ > std::numeric_limits<double>::lowest()) writeAttribute(out, "minimum", minimum_);
    if (maximum_ < std::numeric_limits<double>::max()) writeAttribute(out, "maximum", maximum_);
    if constexpr (!isPosition) {
        if (cache_) {
            if (inverseTimeStep_ < timeTolerance) {
                writeAttribute(out, "sampleOnce", "true");
            } else {
                writeAttribute(out, "cacheWithTimeStep", 1 / inverseTimeStep_);
            }
        }
    }
    if (!hasLiveChildren(*this)) {
        out << " />";
        return;
    }
    out << '>';
    hasChildren()->dump(out);
    newLine(out);
    out << "</OstrelStochastic>";
}
template void OstrelStochastic<double, stochastic::Normal>::dumpXML(TextWriter&);
template void OstrelStochastic<double, stochastic::Lognormal>::dumpXML(TextWriter&);
template void OstrelStochastic<double, stochastic::UniformReal>::dumpXML(TextWriter&);
template void OstrelStochastic<double, stochastic::Weibull>::dumpXML(TextWriter&);
template void OstrelStochastic<int, stochastic::UniformInteger>::dumpXML(TextWriter&);
template void OstrelStochastic<Coordinate, stochastic::Normal>::dumpXML(TextWriter&);
template void OstrelStochastic<Coordinate, stochastic::Lognormal>::dumpXML(TextWriter&);
template void OstrelStochastic<Coordinate, stochastic::UniformReal>::dumpXML(TextWriter&);

}  // namespace ostrel
