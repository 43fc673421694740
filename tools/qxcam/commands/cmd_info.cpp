// qxcam info: the shape of a path file's flight.
#include <cmath>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "commands/command.h"
#include "file_io.h"
#include "flight/camera.h"
#include "flight/flight_facts.h"
#include "formats/number_text.h"
#include "message_text.h"

namespace {

// CLI11 fills these fields during parsing and RunInfo reads them afterwards. The bank value set
// here is also the default that the help text shows, because AddBankOption captures it when the
// option is added.
struct InfoOptions {
    std::string file;
    float bank = 5.0f;
    std::string json; // "" for the text table, "-" for standard output
};

// Gives a JSON array of three numbers in the order x, y, z.
nlohmann::json Vec3Json(const qxVec3& v)
{
    return {FloatForJson(v.x), FloatForJson(v.y), FloatForJson(v.z)};
}

// JSON has no NaN or infinity, so an angle that is not finite becomes null.
nlohmann::json AngleJson(double degrees)
{
    if (!std::isfinite(degrees))
        return nullptr;
    // Keeps six decimals: 12.34567891 becomes 12.345679.
    return std::round(degrees * 1e6) / 1e6;
}

// Both branches give a field eight characters wide, so a missing angle shows as a right-aligned
// dash and the columns stay in line.
std::string AngleText(double degrees)
{
    return std::isfinite(degrees) ? fmt::format("{:8.2f}", degrees) : fmt::format("{:>8}", "-");
}

std::string FlightJson(const Flight& flight, const FlightFacts& facts, float bank)
{
    nlohmann::json out;
    // A name that is not UTF-8 cannot go into JSON as it is.
    out["file"] = ShowableText(flight.shownName);
    // Counts every stored knot, including the closing copy when the flight is closed.
    out["knot_count"] = flight.knots.size();
    out["closed"] = facts.closed;
    out["length"] = FloatForJson(facts.length);
    // The key is present either way, so a reader tests for null and not for a missing key.
    if (facts.hasBounds)
        out["bounding_box"] = {{"min", Vec3Json(facts.boundsMin)},
                               {"max", Vec3Json(facts.boundsMax)}};
    else
        out["bounding_box"] = nullptr;
    out["bank"] = FloatForJson(bank);
    // Set up as an array before the loop, so that a flight without knots gives [] and not a
    // missing key.
    out["knots"] = nlohmann::json::array();
    for (std::size_t i = 0; i < facts.knots.size(); ++i) {
        const KnotFacts& k = facts.knots[i];
        out["knots"].push_back({{"index", i},
                                {"position", Vec3Json(k.knot.position)},
                                {"direction", Vec3Json(k.knot.direction)},
                                {"distance", FloatForJson(k.distance)},
                                {"turn_deg", AngleJson(k.turnDegrees)},
                                {"roll_deg", AngleJson(k.rollDegrees)}});
    }
    // nlohmann::json sorts object keys by default, so the text begins with "bank" whatever the
    // order of the assignments above.
    return fmt::format("{}\n", out.dump(2));
}

void PrintText(const Flight& flight, const FlightFacts& facts, float bank)
{
    const std::size_t count = flight.knots.size();
    PrintOut(fmt::format("path file  {}\n", flight.shownName));
    // A closed flight of 9 stored knots prints "9 (8 recorded and the closing copy)". The
    // subtraction runs only when closed is set, so an empty flight that is not closed cannot wrap
    // below zero.
    PrintOut(fmt::format(
        "knots      {}{}\n", count,
        facts.closed ? fmt::format(" ({} recorded and the closing copy)", count - 1) : ""));
    PrintOut(fmt::format("closed     {}\n", facts.closed
                                                ? "yes: the last knot equals the first"
                                                : "no: the last knot differs from the first"));
    PrintOut(fmt::format("length     {:.3f}\n", facts.length));
    if (facts.hasBounds)
        PrintOut(
            fmt::format("bounds     x {:.3f} .. {:.3f}   y {:.3f} .. {:.3f}   z {:.3f} .. {:.3f}\n",
                        facts.boundsMin.x, facts.boundsMax.x, facts.boundsMin.y, facts.boundsMax.y,
                        facts.boundsMin.z, facts.boundsMax.z));
    PrintOut(fmt::format("bank       {} (roll in degrees: negative banks right, positive left)\n",
                         FloatText(bank)));
    // Knots are numbered from 0, so the first one past the curve has the index kCurvePoints, the
    // same number the table below shows for it.
    if (count > kCurvePoints)
        PrintOut(fmt::format(
            "note       the camera's curve holds {} points: knots from {} on are not on "
            "it, and the camera stands still along their segments\n",
            kCurvePoints, kCurvePoints));
    if (count == 0)
        return;
    // The widths here repeat those of the row format below, and the last two match AngleText.
    // Change them together.
    PrintOut(fmt::format("\n{:>4} {:>11} {:>11} {:>11} {:>8} {:>8} {:>8} {:>11} {:>8} {:>8}\n",
                         "knot", "x", "y", "z", "dir x", "dir y", "dir z", "distance", "turn",
                         "roll"));
    // The loop runs over the count of flight.knots but reads facts.knots, so the facts must hold
    // an entry for each knot of the flight.
    for (std::size_t i = 0; i < count; ++i) {
        const KnotFacts& k = facts.knots[i];
        PrintOut(
            fmt::format("{:4} {:11.3f} {:11.3f} {:11.3f} {:8.4f} {:8.4f} {:8.4f} {:11.3f} {} {}\n",
                        i, k.knot.position.x, k.knot.position.y, k.knot.position.z,
                        k.knot.direction.x, k.knot.direction.y, k.knot.direction.z, k.distance,
                        AngleText(k.turnDegrees), AngleText(k.rollDegrees)));
    }
}

void RunInfo(const InfoOptions& options)
{
    // Comes before the file is read, so the option is dealt with first.
    CheckBank(options.bank);
    CameraScope camera;
    const Flight flight = LoadFlight(options.file);
    const FlightFacts facts = GatherFacts(flight, options.bank);
    // "-" is not empty either, so it takes the JSON branch too; the table and the JSON never
    // appear together.
    if (!options.json.empty())
        WriteTextOutput(options.json, {options.file}, FlightJson(flight, facts, options.bank));
    else
        PrintText(flight, facts, options.bank);
}

Command AddInfo(CLI::App& app)
{
    // CLI11 keeps references to these fields and writes them after this function has returned. The
    // two lambdas share ownership, so the returned Command must be kept until parsing and running
    // are over.
    auto options = std::make_shared<InfoOptions>();
    CLI::App* command = app.add_subcommand(
        "info", "Knot count, closure, length, bounds, and per knot the position, look "
                "direction, distance, turn angle and bank roll");
    command->add_option("FILE", options->file, "path file")->required();
    AddBankOption(command, &options->bank);
    command->add_option("--json", options->json,
                        "write JSON to this file instead of the table (- for standard output)");
    return {command,
            [options] {
                RunInfo(*options);
                return 0;
            },
            [options] { return options->file; }};
}

const CommandRegistration registration{10, AddInfo};

} // namespace
