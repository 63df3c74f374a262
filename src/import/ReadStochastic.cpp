// The stochastic element: a parameter drawn from a distribution.

#include <cmath>
#include <string>
#include <string_view>

#include "engine/OstrelStochastic.h"
#include "import/Attributes.h"
#include "import/ElementReaders.h"
#include "import/ReadModel.h"
#include "tools/Comments.h"
#include "tools/Text.h"

namespace ostrel {
namespace {

// The bounds of an element that gives none: the extreme finite doubles, written as the dump
// writes numbers, so that the object carries them slightly inside that range.
constexpr const char* lowestBound = "-1.79769e+308";
constexpr const char* highestBound = "1.79769e+308";

// Brings the accepted spellings of a type down to one, so that tag2OstrelStochastic can compare
// with "double", "int" and "Coordinate" alone. A missing type means "double".
std::string typeWord(const Tag& tag) {
    const std::string* given = attribute(tag, "type");
    if (!given) return "double";
    static constexpr std::pair<std::string_view, std::string_view> synonyms[] = {
        {"numeric", "double"},
        {"Double", "double"},
        {"integer", "int"},
        {"text", "string"},
        {"coordinate", "Coordinate"},
        {"Point", "Coordinate"},
        {"point", "Coordinate"},
        {"Bool", "bool"},
        {"logical", "bool"},
        {"Logical", "bool"},
        {"time", "Time"},
    };
    for (const auto& [word, meaning] : synonyms) {
        if (*given == word) return std::string(meaning);
    }
    // Words outside the table pass unchanged. They are either the standard spelling already or
    // match no combination later and fail there.
    return *given;
}

/// The distribution's parameters and bounds, as texts until they are converted.
struct Parameters {
    // What the two numbers mean depends on the distribution: mean and standard deviation for
    // normal, mu and sigma for lognormal, the two ends for uniform, shape and scale for weibull.
    double first = 0;
    double second = 0;
    std::string minimum = lowestBound;
    std::string maximum = highestBound;
};

std::string required(const Tag& tag, std::istream& in, std::string_view name) {
    return requireAttribute(tag, in, name, "CHECK");
}

// The bounds are independent of each other: with only minimum="0" given, the maximum stays at its
// default.
void optionalBounds(const Tag& tag, Parameters& p) {
    if (const std::string* low = attribute(tag, "minimum")) p.minimum = *low;
    if (const std::string* high = attribute(tag, "maximum")) p.maximum = *high;
}

/// mu and sigma of the logarithm from what the element gives of them and of the plain mean and
/// standard deviation of the value.
void lognormalParameters(const Tag& tag, std::istream& in, Parameters& p) {
    const std::string* mean = attribute(tag, "mean");
    const std::string* stdev = attribute(tag, "stdev");
    optionalBounds(tag, p);
    const std::string* mu = attribute(tag, "mean_transformed");
    const std::string* sigma = attribute(tag, "stdev_transformed");
    // One of mean and mu and one of stdev and sigma must be there. That leaves the four
    // combinations handled below, and the pointers used in each branch are not null.
    if ((!mean && !mu) || (!stdev && !sigma)) {
        failInFile(in, "tag2OstrelStochastic: need mean and stdev for ostrelstochastic lognormal");
    }
    const auto refuse = [&in] {
        failInFile(in,
                   "tag2OstrelStochastic: lognormal distribution needs to have non zero, positive "
                   "parameters.");
    };
    // This pair is tested first, so the transformed values win when the element gives the plain
    // ones as well.
    if (mu && sigma) {
        p.first = convertFromString<double>(*mu);
        p.second = convertFromString<double>(*sigma);
    } else if (mean && stdev) {
        const double m = convertFromString<double>(*mean);
        const double s = convertFromString<double>(*stdev);
        // Written as a negated comparison so that a NaN is refused too.
        if (!(m > 0) || !(s > 0)) refuse();
        // For mean 10 and standard deviation 5, s2 is log(1.25), about 0.223, which gives mu of
        // about 2.191 and sigma of about 0.472.
        const double s2 = std::log(s * s / (m * m) + 1);
        p.first = std::log(m) - s2 / 2;
        p.second = std::sqrt(s2);
    } else if (mean) {
        // The mean of the value and sigma: mu follows from mean = exp(mu + sigma^2 / 2).
        const double m = convertFromString<double>(*mean);
        const double s = convertFromString<double>(*sigma);
        if (!(m > 0) || !(s > 0)) refuse();
        p.first = std::log(m) - s * s / 2;
        p.second = s;
    } else {
        // mu and the standard deviation of the value: with w = exp(sigma^2),
        // stdev^2 = (w - 1) w exp(2 mu), a quadratic in w.
        const double m = convertFromString<double>(*mu);
        const double s = convertFromString<double>(*stdev);
        // Only the standard deviation is checked: mu is a logarithm and may well be zero or
        // negative.
        if (!(s > 0)) refuse();
        // The positive root of the quadratic; the other one is negative and cannot equal
        // exp(sigma^2). With mu 0 and a variance of 2, w is (1 + 3) / 2 = 2 and sigma is sqrt(log
        // 2), about 0.833.
        const double w = (1 + std::sqrt(1 + 4 * s * s * std::exp(-2 * m))) / 2;
        p.first = m;
        p.second = std::sqrt(std::log(w));
    }
}

// Collects and checks what the named distribution needs. Bounds are optional except for uniform,
// where they define the distribution itself.
Parameters parametersOf(const Tag& tag, std::istream& in, const std::string& distribution) {
    Parameters p;
    if (distribution == "normal") {
        const std::string mean = required(tag, in, "mean");
        const std::string stdev = required(tag, in, "stdev");
        optionalBounds(tag, p);
        p.first = convertFromString<double>(mean);
        p.second = convertFromString<double>(stdev);
    } else if (distribution == "lognormal") {
        lognormalParameters(tag, in, p);
    } else if (distribution == "uniform") {
        // The two attributes serve twice: as texts they become the object's bounds, as numbers the
        // ends of the distribution. With both at 5 the ends become 5 and 6, while the bounds stay
        // 5 and 5.
        p.minimum = required(tag, in, "minimum");
        p.maximum = required(tag, in, "maximum");
        p.first = convertFromString<double>(p.minimum);
        p.second = convertFromString<double>(p.maximum);
        // Equal ends would make an empty range; the bounds still give that one value.
        if (p.first == p.second) p.second = p.first + 1;
    } else if (distribution == "weibull") {
        const std::string shape = required(tag, in, "shape");
        const std::string scale = required(tag, in, "scale");
        optionalBounds(tag, p);
        p.first = convertFromString<double>(shape);
        p.second = convertFromString<double>(scale);
        if (!(p.first > 0) || !(p.second > 0)) {
            failInFile(in,
                       "tag2OstrelStochastic: weibull distribution needs to have parameters "
                       "greater than 0.");
        }
    } else {
        failInFile(in, "tag2OstrelStochastic: unsupported distribution type.");
    }
    return p;
}

// The attributes that do not depend on the distribution, bundled for the build instantiations.
struct Common {
    std::string name;
    // A pointer because the struct is filled field by field. It has no initial value and must be
    // set before build dereferences it.
    const Unit* unit;
    Time start;
    Time end;
    std::string generator;
    std::string sampleOnce;
    // Either "false" for no cache or the time step as a number in text form.
    std::string cacheWithTimeStep;
};

// Creates the node for one pairing of value type and distribution, sets bounds and generator,
// reads the children and then settles the sampling mode. The bounds are plain doubles whatever the
// value type.
template <class Value, class Distribution>
void build(const Tag& tag, std::istream& in, OstrelBase* parent, const Common& c,
           const Parameters& p, double low, double high) {
    auto* object = new OstrelStochastic<Value, Distribution>(Name(c.name), parent, p.first,
                                                             p.second, *c.unit, c.start, c.end);
    object->minimum() = low;
    object->maximum() = high;
    bindGenerator(*object, c.generator);
    if (!tag.closed) {
        skipComments(in);
        readTags(in, object, "/OstrelStochastic");
    }
    const bool once = c.sampleOnce == "true" || c.sampleOnce == "True" || c.sampleOnce == "1";
    const bool cached = c.cacheWithTimeStep != "false";
    // The branch has to be taken at compile time: the useCache calls are then not instantiated for
    // Coordinate. Asking for either mode there is an error, while leaving both out works.
    if constexpr (std::is_same_v<Value, Coordinate>) {
        if (once) {
            msg::error(
                "OstrelStochastic<Coordinate>::onlyPullOnce: one time sampling not implemented for "
                "type Coordinate");
        }
        if (cached) {
            msg::error(
                "OstrelStochastic<Coordinate>::useCache: using a cache is not implemented for type "
                "Coordinate");
        }
    } else {
        // Sampling once is expressed as a cache with time step 0. At most one of these two calls
        // runs, because tag2OstrelStochastic refuses an element that asks for both.
        if (once) object->useCache(0);
        if (cached) object->useCache(convertFromString<double>(c.cacheWithTimeStep));
    }
}

}  // namespace

// Reads and checks the attributes, then picks the build instantiation. Type and distribution are
// only known as text at run time, so each supported pair is spelled out below.
void tag2OstrelStochastic(const Tag& tag, std::istream& in, OstrelBase* parent) {
    const std::string type = typeWord(tag);
    Common c;
    c.name = requireName(tag, in);
    c.unit = &unitAttribute(tag);
    c.start = startTimeAttribute(tag, parent);
    c.end = endTimeAttribute(tag);
    c.generator = generatorAttribute(tag);
    const std::string distribution = required(tag, in, "distribution");
    const std::string* once = attribute(tag, "sampleOnce");
    const std::string* step = attribute(tag, "cacheWithTimeStep");
    // A missing attribute becomes "false", so leaving it out and writing "false" have the same
    // effect.
    c.sampleOnce = once ? *once : "false";
    c.cacheWithTimeStep = step ? *step : "false";
    if (c.sampleOnce != "false" && c.cacheWithTimeStep != "false") {
        failInFile(in,
                   "tag2OstrelStochastic: both sampleOnce and cacheWithTimeStep given. Only supply "
                   "one of the two.");
    }
    const Parameters p = parametersOf(tag, in, distribution);
    const double low = convertFromString<double>(p.minimum);
    const double high = convertFromString<double>(p.maximum);
    // Equal bounds are allowed. For uniform this also refuses reversed ends, such as 7 to 3,
    // before the distribution is built.
    if (high < low) failInFile(in, "tag2OstrelStochastic: minimum is greater than maximum ");

    using namespace stochastic;
    if (distribution == "normal" && type == "double") {
        return build<double, Normal>(tag, in, parent, c, p, low, high);
    }
    if (distribution == "normal" && type == "Coordinate") {
        return build<Coordinate, Normal>(tag, in, parent, c, p, low, high);
    }
    if (distribution == "lognormal" && type == "double") {
        return build<double, Lognormal>(tag, in, parent, c, p, low, high);
    }
    if (distribution == "lognormal" && type == "Coordinate") {
        return build<Coordinate, Lognormal>(tag, in, parent, c, p, low, high);
    }
    if (distribution == "uniform" && type == "double") {
        return build<double, UniformReal>(tag, in, parent, c, p, low, high);
    }
    // Whole numbers have a distribution of their own, and uniform is the only one that "int" can
    // be combined with.
    if (distribution == "uniform" && type == "int") {
        return build<int, UniformInteger>(tag, in, parent, c, p, low, high);
    }
    if (distribution == "uniform" && type == "Coordinate") {
        return build<Coordinate, UniformReal>(tag, in, parent, c, p, low, high);
    }
    if (distribution == "weibull" && type == "double") {
        return build<double, Weibull>(tag, in, parent, c, p, low, high);
    }
    // Reached when both words may be valid but do not go together, such as normal with "int", and
    // for types without any distribution, such as "string".
    failInFile(in, "tag2OstrelStochastic: unsupported type and distribution combination.");
}

}  // namespace ostrel
