// The benchmark set-up: the rasteriser threads put in the environment, and
// the processors the viewer is pinned to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

#include "bench_setup.h"

namespace {

// Puts LP_NUM_THREADS and the process's processors back as they were.
class SetupRestorer {
  public:
    // Both settings are read before a test changes them, so the object has to be declared ahead of
    // the first setenv or PrepareBenchmark in its scope.
    SetupRestorer()
    {
        // The value is copied into a string because the pointer from getenv may not survive a
        // later setenv.
        if (const char* value = std::getenv("LP_NUM_THREADS"))
            threads_ = value;
#ifdef __linux__
        sched_getaffinity(0, sizeof cpus_, &cpus_);
#endif
    }
    // Runs at the end of the enclosing scope, also when a failed ASSERT returns from the test
    // early, so one test's threads and processors don't leak into the next.
    ~SetupRestorer()
    {
        // An unset variable is removed again, not set to "", since the two are different states to
        // whoever reads the environment.
        if (threads_)
            setenv("LP_NUM_THREADS", threads_->c_str(), 1);
        else
            unsetenv("LP_NUM_THREADS");
#ifdef __linux__
        sched_setaffinity(0, sizeof cpus_, &cpus_);
#endif
    }
    // A copy would restore the same state a second time, at the end of its own scope, and could
    // undo changes made in between.
    SetupRestorer(const SetupRestorer&) = delete;
    SetupRestorer& operator=(const SetupRestorer&) = delete;

  private:
    // Empty means the variable was unset, which an empty string could not tell apart from a
    // variable set to "".
    std::optional<std::string> threads_;
#ifdef __linux__
    cpu_set_t cpus_{};
#endif
};

} // namespace

TEST(BenchSetup, CpuListsAreProcessorsAndRanges)
{
    struct Case {
        const char* text;
        // The expected list doubles as the verdict, so each row either names its processors or
        // expects a refusal. "7,2,2" gives {2, 7}: the result is ascending and without duplicates.
        // 1023 is the highest number accepted and 1024 the first refused.
        std::vector<int> cpus; // empty: refused
    } cases[] = {
        {"3", {3}},        {"2,5-7", {2, 5, 6, 7}},
        {"7,2,2", {2, 7}}, {"0-0", {0}},
        {"1023", {1023}},  {"", {}},
        {"3-1", {}},       {"a", {}},
        {"1,", {}},        {"-1", {}},
        {"1024", {}},      {"2--3", {}},
        {" 1", {}},        {"1-", {}},
        {"1,3-1", {}},
    };
    for (const Case& c : cases) {
        std::vector<int> cpus;
        EXPECT_EQ(ParseCpuList(c.text, cpus), !c.cpus.empty()) << '"' << c.text << '"';
        // What a refused text leaves in the output is not checked, so callers should go by the
        // return value.
        if (!c.cpus.empty()) {
            EXPECT_EQ(cpus, c.cpus) << c.text;
        }
    }
}

TEST(BenchSetup, AutoTakesAProcessorAThreadFromTheOneItRunsOn)
{
    // Numbers 0 to 14, so that a start at 14 has to wrap: two threads take 14 and then 0, and the
    // answer comes back in ascending order as {0, 14}.
    const std::vector<int> fifteen = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    struct Case {
        int threads, current;
        std::vector<int> allowed, cpus;
    } cases[] = {
        {-1, 3, fifteen, {}},         // the driver's count: nothing pinned
        {0, 3, fifteen, {3}},         // rasterising on the main thread: one still
        {1, 3, fifteen, {3}},         //
        {2, 14, fifteen, {0, 14}},    // on round to the first
        {3, 9, {1, 4, 9}, {1, 4, 9}}, // every processor it may use
        {8, 9, {1, 4, 9}, {1, 4, 9}}, // and no more
        {1, -1, {5, 6}, {5}},         // where it runs unknown: the first
        {2, 3, {}, {}},               // nothing known of what it may use
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutoCpus(c.threads, c.current, c.allowed), c.cpus)
            << c.threads << " threads on " << c.current;
}

TEST(BenchSetup, TheThreadsComeFromTheOptionElseTheEnvironmentElseTheDefault)
{
    // The option wins over the environment: "3" with option "5" ends as "5". The option "driver"
    // sets no count of its own and leaves the variable as found, so "6" stays "6" while the source
    // is still reported as "driver".
    struct Case {
        const char* environment; // nullptr: unset
        const char* option;      // "": not given
        const char* threads;     // LP_NUM_THREADS afterwards, "" unset
        const char* from;
    } cases[] = {
        {nullptr, "", "1", "default"},     {"3", "", "3", "environment"},
        {"3", "5", "5", "option"},         {nullptr, "0", "0", "option"},
        {nullptr, "driver", "", "driver"}, {"6", "driver", "6", "driver"},
    };
    for (const Case& c : cases) {
        // Made anew for each row and before the environment is touched, so no row sees the count
        // left by the one before.
        const SetupRestorer restore;
        if (c.environment)
            setenv("LP_NUM_THREADS", c.environment, 1);
        else
            unsetenv("LP_NUM_THREADS");
        ViewerOptions options;
        options.rasterThreads = c.option;
        // Keeps pinning out of this test, which is about the threads alone and is also built where
        // there is no sched.h.
        options.cpus = "none";
        BenchSetup setup;
        std::string error;
        ASSERT_TRUE(PrepareBenchmark(options, setup, error)) << error;
        const char* now = std::getenv("LP_NUM_THREADS");
        // An unset variable gives a null pointer, which std::string must not be built from; it is
        // mapped to "" to match the table.
        EXPECT_EQ(std::string(now ? now : ""), c.threads) << c.from;
        EXPECT_EQ(setup.lpNumThreads, c.threads) << c.from;
        EXPECT_EQ(setup.threadsFrom, c.from);
        EXPECT_TRUE(setup.pinned.empty()) << "--cpus none";
        const nlohmann::ordered_json j = BenchSetupJson(setup);
        EXPECT_EQ(j["raster_threads"]["from"], c.from);
        // An unset count is written as JSON null, not as an empty string; here that is the row
        // with no environment and the option "driver".
        EXPECT_EQ(j["raster_threads"]["lp_num_threads"].is_null(), *c.threads == '\0');
        EXPECT_TRUE(j["cpus"]["pinned"].is_null());
        EXPECT_EQ(j["cpus"]["asked"], "none");
    }
}

#ifdef __linux__
TEST(BenchSetup, PinsTheProcessToTheProcessorsAsked)
{
    // Read before anything is pinned: the later blocks compare against this full set.
    const std::vector<int> allowed = AllowedCpus();
    ASSERT_FALSE(allowed.empty());
    // Asks the kernel for the mask instead of relying on what the set-up reports. Counting upwards
    // gives an ascending list, so comparing it with setup.pinned also requires that one to be
    // ascending.
    auto pinnedNow = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        sched_getaffinity(0, sizeof set, &set);
        std::vector<int> cpus;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &set))
                cpus.push_back(cpu);
        return cpus;
    };
    {
        // A list: exactly those.
        const SetupRestorer restore;
        ViewerOptions options;
        // Taken from the list and not computed from its size, because the allowed numbers may have
        // gaps: of {1, 4, 9} this is 9.
        options.cpus = std::to_string(allowed.back());
        BenchSetup setup;
        std::string error;
        ASSERT_TRUE(PrepareBenchmark(options, setup, error)) << error;
        EXPECT_EQ(setup.pinned, std::vector<int>{allowed.back()});
        EXPECT_EQ(pinnedNow(), setup.pinned);
        EXPECT_EQ(BenchSetupJson(setup)["cpus"]["pinned"],
                  nlohmann::ordered_json({allowed.back()}));
    }
    // The restorer of the block above has gone out of scope by now; the next blocks need the full
    // set back to choose from.
    EXPECT_EQ(pinnedNow(), allowed) << "put back";
    {
        // auto with two threads: two of those it may use, where it may use
        // two.
        const SetupRestorer restore;
        ViewerOptions options;
        options.rasterThreads = "2";
        BenchSetup setup;
        std::string error;
        ASSERT_TRUE(PrepareBenchmark(options, setup, error)) << error;
        EXPECT_EQ(setup.cpusAsked, "auto");
        // On a machine that allows a single processor the expected size is 1, not 2.
        EXPECT_EQ(setup.pinned.size(), std::min<std::size_t>(2, allowed.size()));
        EXPECT_EQ(pinnedNow(), setup.pinned);
        for (int cpu : setup.pinned)
            EXPECT_NE(std::find(allowed.begin(), allowed.end(), cpu), allowed.end()) << cpu;
    }
    {
        // The driver's count: auto pins nothing, and says why.
        const SetupRestorer restore;
        // The option "driver" would leave an inherited count standing, so it is cleared to leave
        // the choice to the driver.
        unsetenv("LP_NUM_THREADS");
        ViewerOptions options;
        options.rasterThreads = "driver";
        BenchSetup setup;
        std::string error;
        ASSERT_TRUE(PrepareBenchmark(options, setup, error)) << error;
        EXPECT_TRUE(setup.pinned.empty());
        EXPECT_NE(setup.pinNote.find("driver"), std::string::npos) << setup.pinNote;
        EXPECT_EQ(pinnedNow(), allowed);
    }
    // A processor the process may not use is refused, in one line.
    int outside = 0;
    // Finds the lowest number not allowed: 2 for {0, 1, 3}, 8 for 0 to 7.
    while (std::find(allowed.begin(), allowed.end(), outside) != allowed.end())
        ++outside;
    // From 1024 up the list parser itself refuses the number, so the message about this process
    // could not be expected.
    if (outside < 1024) {
        const SetupRestorer restore;
        ViewerOptions options;
        options.cpus = std::to_string(outside);
        BenchSetup setup;
        std::string error;
        EXPECT_FALSE(PrepareBenchmark(options, setup, error));
        EXPECT_NE(error.find("--cpus " + options.cpus + ": processor " + options.cpus +
                             " is not one this process may use"),
                  std::string::npos)
            << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
        // A refused request must leave the processors as they were.
        EXPECT_EQ(pinnedNow(), allowed);
    }
}
#endif
