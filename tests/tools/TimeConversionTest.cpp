/*
 * Checks the conversion of model time to the day of the year and to degree-days. TimeConversion
 * gets its data through two lookup functions, which the fixture answers from its own members while
 * counting the requests for each path. The counts show what is kept after the first request and
 * what is asked for again. Kept values outlive a call, so tests that change the start date within
 * a loop reset the process state first.
 */
#include "tools/TimeConversion.h"

#include <map>
#include <string>

#include "support/Expect.h"
#include "tools/FreshProcess.h"

namespace ostrel {
namespace {

/// A stand-in for the model tree: integer objects by path, and optionally degree-days.
class TimeConversionTest : public FreshProcess {
protected:
    void SetUp() override {
        FreshProcess::SetUp();
        TimeConversion::setLookups({
            [this](std::string_view path) {
                // Counted before the search, so failed requests show up as well.
                ++reads[std::string(path)];
                const auto found = integers.find(std::string(path));
                if (found == integers.end()) msg::error("no object " + std::string(path));
                return found->second;
            },
            [this](std::string_view path) -> std::function<double(Time)> {
                ++reads[std::string(path)];
                // An empty function tells the caller that the model has no degree-days.
                if (!haveDegreesDays) return {};
                return [](Time t) { return 12 * t + 1; };
            },
        });
    }
    // The lookups hold a pointer to this fixture and must be removed before it is destroyed.
    void TearDown() override { TimeConversion::setLookups({}); }

    void startOn(int day, int month) {
        integers = {{"/environment/startDay", day}, {"/environment/startMonth", month}};
    }

    std::map<std::string, int> integers;
    std::map<std::string, int> reads;
    bool haveDegreesDays = false;
};

TEST_F(TimeConversionTest, DayOfTheYear) {
    struct Case {
        int day;
        int month;
        Time t;
        unsigned expected;
    };
    // The day is the start date's number plus the whole days of t: 15 February is 31 + 15 = 46,
    // and ten days later 56. February has 28 days, so 1 March is 60. The count runs on past the
    // year's end (401), and a 31 February is accepted as 31 + 31 = 62.
    const Case cases[] = {{1, 1, 0, 1},   {1, 1, 0.9, 1},   {1, 1, 10, 11}, {1, 1, 400, 401},
                          {15, 2, 0, 46}, {15, 2, 10, 56},  {1, 3, 0, 60},  {31, 12, 0, 365},
                          {31, 2, 0, 62}, {1, 7, 0.5, 182}, {30, 4, 0, 120}};
    for (const auto& [day, month, t, expected] : cases) {
        // The start date is kept once read, so without the reset each later case would still use
        // the first one.
        resetProcessState();
        startOn(day, month);
        EXPECT_EQ(TimeConversion::dateToNumber(t), expected) << day << "." << month << " + " << t;
    }
}

TEST_F(TimeConversionTest, StartDateIsReadOnce) {
    startOn(15, 2);
    TimeConversion::setStartTimeOfTheYear();
    // This change comes too late: the date was read by the call above, and day 46 still belongs to
    // 15 February.
    startOn(1, 1);
    EXPECT_EQ(TimeConversion::dateToNumber(0), 46u);
    EXPECT_EQ(reads["/environment/startDay"], 1);
    EXPECT_EQ(reads["/environment/startMonth"], 1);
}

TEST_F(TimeConversionTest, WrongDatesAreErrors) {
    // One value beyond each end of both ranges: months 0 and 13, days 0 and 32.
    for (const auto& [day, month] : {std::pair{1, 13}, {0, 5}, {32, 1}, {1, 0}}) {
        resetProcessState();
        startOn(day, month);
        EXPECT_EQ(errorOf([] { TimeConversion::dateToNumber(0); }),
                  "Radiation::dateToNumber: Wrong Day or Month");
    }
    integers.clear();
    resetProcessState();
    // The error of the lookup itself comes through, not the one about a wrong date.
    EXPECT_ERROR(TimeConversion::dateToNumber(0), "no object /environment/startDay");
}

TEST_F(TimeConversionTest, DegreeDaysFromTheModel) {
    haveDegreesDays = true;
    // The model's function gives 12 * 2 + 1 = 25 here, and not the 50 of the fallback.
    EXPECT_EQ(TimeConversion::timeToDegreesDays(2), 25);
    EXPECT_EQ(TimeConversion::timeToDegreesDays(3), 37);
    EXPECT_EQ(reads["/environment/atmosphere/degreesDays"], 1) << "kept once found";
    EXPECT_EQ(warningCount(), 0);
}

TEST_F(TimeConversionTest, WithoutDegreeDaysTwentyFivePerDayAndAWarningEachTime) {
    // The fallback is 25 per day, so half a day gives 12.5.
    EXPECT_EQ(TimeConversion::timeToDegreesDays(2), 50);
    EXPECT_EQ(TimeConversion::timeToDegreesDays(0.5), 12.5);
    EXPECT_EQ(warningCount("TimeConversion: Conversion between time and degreesDays requested, "
                           "but degreesDays not found in /environment/atmosphere/degreesDays, "
                           "assuming constant temperature of 25 degrees C"),
              2);
    // Unlike a function that was found, a failed search is not remembered: both calls ask again.
    EXPECT_EQ(reads["/environment/atmosphere/degreesDays"], 2);
}

}  // namespace
}  // namespace ostrel
