// The stats JSON: the kernel's summary under the kernel's own names, and a
// file that stays valid JSON whatever the strings in it.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "qxKernel.h"
#include "stats_json.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(StatsJson, TheSummaryHasTheKernelsNamesAndValues)
{
    zekKernel_StartFPSMonitor();
    for (double seconds : {0.010, 0.025, 0.0125, 0.040})
        ASSERT_EQ(zekKernel_FrameDoneTimed(seconds, 1000, 500, 7), 1);
    zekKernel_StopFPSMonitor(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    const std::string file = testing::TempDir() + "viewer_kernel_summary.json";
    ASSERT_EQ(zekKernel_WriteRunSummaryJson(file.c_str()), 1);
    const nlohmann::json kernel = nlohmann::json::parse(ReadAll(file));

    zekRunSummary summary{};
    ASSERT_EQ(zekKernel_GetRunSummary(&summary), 1);
    const nlohmann::ordered_json ours = SummaryJson(summary);
    // Every field of the kernel's own file, under its name, with its value
    // (the kernel's file may round to fewer digits).
    for (auto it = kernel.begin(); it != kernel.end(); ++it) {
        if (it.key() == "schema")
            continue;
        ASSERT_TRUE(ours.contains(it.key())) << it.key();
        const double expected = it.value().get<double>();
        EXPECT_NEAR(ours[it.key()].get<double>(), expected, std::fabs(expected) * 1e-8) << it.key();
    }
    EXPECT_EQ(ours.size(), kernel.size() - (kernel.contains("schema") ? 1 : 0));
    EXPECT_EQ(ours["frame_count"], 4);
    EXPECT_DOUBLE_EQ(ours["total_time"].get<double>(), 0.0875);
}

TEST(StatsJson, OddStringsStayValidJson)
{
    // What a driver or a file name may hold: quotes, a backslash, control
    // characters, bytes that are not UTF-8.
    const std::string quoted = "ACME \"Turbo\" \\ 3D\t\x01 r\xc3\xa9nderer";
    const std::string broken = "bad \xff\xfe bytes";
    nlohmann::ordered_json run;
    run["run"] = 1;
    run["provenance"] = {{"renderer", {{"renderer", quoted}, {"vendor", broken}}}};
    const std::string text = StatsJsonText(nlohmann::ordered_json::array({run}));
    nlohmann::json back;
    ASSERT_NO_THROW(back = nlohmann::json::parse(text)) << text;
    EXPECT_EQ(back["schema"], kRunDataSchema);
    EXPECT_EQ(back["program"], "qxcam-viewer");
    EXPECT_EQ(back["runs"][0]["provenance"]["renderer"]["renderer"], quoted);
    // The bytes that are not UTF-8 are replaced; the rest of the string stays.
    const std::string vendor = back["runs"][0]["provenance"]["renderer"]["vendor"];
    EXPECT_EQ(vendor.rfind("bad ", 0), 0u);
    EXPECT_NE(vendor.find(" bytes"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
}

TEST(StatsJson, NotFiniteRatesAreNull)
{
    zekRunSummary summary{};
    summary.frameCount = 1;
    summary.maximalFps = INFINITY;
    summary.averageFps = std::nan("");
    const nlohmann::ordered_json j = SummaryJson(summary);
    EXPECT_TRUE(j["maximal_fps"].is_null());
    EXPECT_TRUE(j["average_fps"].is_null());
    EXPECT_EQ(j["minimal_fps"], 0.0);
}
