#pragma once

#include <string>
#include <vector>

#include "engine/OstrelPoint.h"
#include "support/TreeFixture.h"

namespace ostrel {

/// A bean plant built in code as a model file would declare it: parameters for "primaryRoot",
/// "hypocotyl" and "lateral", the five templates, a soil box and the plant with its seedling
/// generator. Roots grow without impedance or gravitropism unless a test sets them.
class PlantTest : public TreeTest {
protected:
    PlantTest();

    OstrelBase* section(const char* rootClass);
    OstrelBase* branchEntry(const char* parentClass, const char* branchClass);
    static OstrelConstant<int>* integer(OstrelBase* parent, const char* name, int value);
    static OstrelConstant<bool>* truth(OstrelBase* parent, const char* name, bool value);
    static OstrelConstant<Coordinate>* position(OstrelBase* parent, const char* name,
                                                const Coordinate& value);
    /// A plant "bean" planted at `time` at `seed`.
    OstrelBase* plantBean(const char* name, Time time, const Coordinate& seed);

    /// The roots below a branch container, in name order, generated up to t.
    static std::vector<OstrelBase*> rootsIn(OstrelBase& container, Time t);
    /// The nodes of a root, generated up to t.
    static std::vector<OstrelBase*> nodesOf(OstrelBase& root, Time t);
    static OstrelPoint& tipOf(OstrelBase& root);
    static OstrelBase& at(OstrelBase& object, const std::string& path);

    OstrelBase* parameters_ = nullptr;  // rootTypeParameters/bean
    OstrelBase* dimensions_ = nullptr;
};

}  // namespace ostrel
