#pragma once

#include <string>
#include <string_view>

#include "engine/OstrelBase.h"

namespace ostrel {

/// Stands for another object, found on first use: by a path from the root when its link name
/// begins with "/", otherwise in "rootTypeParameters" under the plant type and root type of the
/// plant and root that the link belongs to. Requests go on to the target at the time measured
/// from the link's creation (a path from the root: the time itself), scaled by a child
/// "multiplier".
class OstrelLink final : public OstrelBase {
public:
    OstrelLink(Name name, OstrelBase* parent, Time startTime);
    OstrelLink(OstrelBase* parent, Time t, const OstrelLink& source);

    std::string getType() const override;
    using OstrelBase::get;
    void get(Time t, int& out) override;
    void get(Time t, Coordinate& out) override;
    void get(int& out) override;
    void get(Time t, double& out) override;
    void get(double& out) override;
    void get(Time t, const Coordinate& position, double& out) override;
    void get(Coordinate& out) override;
    Unit getUnit() override;
    void dumpXML(TextWriter& out) override;
    OstrelBase* createAcopy(OstrelBase* parent, Time t) const override;

    /// The name or path of the target; empty for the link's own name.
    void setLinkName(std::string_view name);
    const std::string& linkName() const { return linkName_.text(); }
    /// Sets the target directly.
    void createLink(OstrelBase* target);
    /// The target, found on the first call.
    OstrelBase& getLink();

private:
    OstrelBase& findTarget(const std::string& name);
    OstrelBase& parameter(const std::string& plantType, const std::string& name);
    std::string plantType() const;
    std::string rootType(unsigned level) const;
    bool ancestorIsNamed(unsigned level, std::string_view name) const;
    /// The child "multiplier", looked for until it is known to be missing.
    OstrelBase* findMultiplier();
    double factorAt(Time t);
    double factor();

    // The flag first, where it fills the end of OstrelBase; the name is shared by every copy.
    bool checkMultiplier_ = true;
    OstrelBase* target_ = nullptr;
    Name linkName_;  // "" for the link's own name
    OstrelBase* multiplier_ = nullptr;
    Time timeOffset_;
};

}  // namespace ostrel
