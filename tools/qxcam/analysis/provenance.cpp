/*
 * Finds the stats JSON entry that names a frames CSV and condenses it into short lines of text.
 * ProvenanceFinder::Find works by folder: on the first request ReadFolder filters the folder's
 * JSON files by size and by MayBeStatsJson, and StatsJsonRuns turns each accepted text into one
 * Provenance per named run through FromRun. The result stays in folders_, so one finder does not
 * see later changes to a folder it has read. Path identities are worked out only for runs without
 * a hash, and are kept as well.
 */
#include "analysis/provenance.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "file_io.h"
#include "input_file.h"
#include "message_text.h"
#include "path_identity.h"
#include "run_data_format.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Text from the JSON as one short line of valid UTF-8.
std::string Clean(std::string_view text)
{
    // The limit applies before the dots are added, so a cut text is longer than the limit by three
    // bytes. Replacing control characters one for one cannot split a longer UTF-8 sequence, since
    // they are single bytes.
    bool cut = false;
    std::string out = ShowableText(text, kProvenanceTextLimit, &cut);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return cut ? out + "..." : out;
}

// A missing key or a parent that is no object gives a shared null, so lookups can be chained
// through absent levels without checks. Otherwise the reference points into the object and lives
// no longer than it.
const json& Member(const json& object, const char* key)
{
    static const json kNull;
    if (!object.is_object())
        return kNull;
    const auto it = object.find(key);
    return it == object.end() ? kNull : *it;
}

// Strings come without quotes and other values as compact JSON, so the number 4 gives "4". Invalid
// UTF-8 is replaced while dumping, where the default would throw. An empty string looks the same
// as a missing key.
std::string Raw(const json& object, const char* key)
{
    const json& value = Member(object, key);
    if (value.is_null())
        return "";
    return value.is_string() ? value.get<std::string>()
                             : value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string Text(const json& object, const char* key)
{
    return Clean(Raw(object, key));
}

// "a, b, c" from the given keys of an object, skipping the missing ones.
std::string Line(const json& object, const std::vector<std::string>& keys)
{
    // Raw values are joined first and cleaned once, so the length limit holds for the whole line
    // and not for each part.
    std::string line;
    for (const std::string& key : keys) {
        const std::string value = Raw(object, key.c_str());
        if (!value.empty())
            line += (line.empty() ? "" : ", ") + value;
    }
    return Clean(line);
}

Provenance FromRun(const json& doc, const json& run, const fs::path& jsonFile)
{
    Provenance p;
    p.known = true;
    p.statsJson = jsonFile.string();
    p.program = Text(doc, kKeyProgram);
    const std::string version = Text(doc, kKeyVersion);
    if (!version.empty())
        p.program = Clean(p.program + (p.program.empty() ? "" : " ") + version);
    const json& prov = Member(run, kKeyProvenance);
    const json& path = Member(prov, kKeyPath);
    p.pathName = Text(path, kKeyPathName);
    p.pathHash = Text(path, kKeyPathHash);
    const json& file = Member(path, kKeyPathFile);
    if (file.is_string() && !file.get<std::string>().empty()) {
        const fs::path f(file.get<std::string>());
        p.pathFile = f.is_absolute() ? f.string() : (jsonFile.parent_path() / f).string();
    }
    const json& speed = Member(prov, kKeySpeed);
    if (speed.is_number() && std::isfinite(speed.get<double>()) && speed.get<double>() > 0.0)
        p.speed = speed.get<double>();
    p.renderer = Line(Member(prov, kKeyRenderer), kRendererKeys);
    p.machine = Line(Member(prov, kKeyMachine), kMachineKeys);
    const json& frame = Member(prov, kKeyFrameSize);
    const std::string w = Raw(frame, "width"), h = Raw(frame, "height");
    // Width 1920, height 1080 and 4 samples give "1920x1080, 4 samples". If either side is
    // missing, neither is shown.
    std::string size = !w.empty() && !h.empty() ? w + "x" + h : "";
    const std::string samples = Raw(frame, "samples");
    if (!samples.empty())
        size += (size.empty() ? "" : ", ") + samples + " samples";
    p.frame = Clean(size);
    p.started = Text(prov, kKeyStarted);
    p.commit = Text(Member(prov, kKeyBuild), kKeyBuildCommit);
    return p;
}

std::map<std::string, Provenance> ReadFolder(const fs::path& folder)
{
    std::map<std::string, Provenance> found;
    std::error_code ec;
    std::vector<std::string> names;
    // The error_code forms keep a folder that cannot be listed from throwing; it just yields no
    // names.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".json" && it->is_regular_file(ec))
            names.push_back(it->path().filename().string());
    // The order matters: emplace below keeps an existing entry, so the file that sorts first wins
    // a CSV named twice.
    std::sort(names.begin(), names.end(), NaturalLess);
    std::string text, error;
    for (const std::string& name : names) {
        const fs::path file = folder / name;
        InputFile in;
        if (!in.Open(file.string(), file.string(), &error) || in.Size() > kMaxStatsJsonBytes)
            continue;
        // The extra byte lets a read return more than Size() when the file has grown, which the
        // check further down relies on.
        text.resize(static_cast<std::size_t>(in.Size()) + 1);
        std::size_t head = 0;
        if (!in.Read(text.data(), std::min(kStatsJsonHead, text.size()), &head, &error) ||
            !MayBeStatsJson(std::string_view(text.data(), head)))
            continue;
        std::size_t rest = 0;
        // A shorter head means the file has already been read to its end.
        if (head == kStatsJsonHead &&
            !in.Read(text.data() + head, text.size() - head, &rest, &error))
            continue;
        if (head + rest > in.Size())
            continue; // it grew while it was read: not a finished stats JSON
        for (auto& [csv, provenance] :
             StatsJsonRuns(std::string_view(text.data(), head + rest), file.string()))
            found.emplace(csv, std::move(provenance));
    }
    return found;
}

} // namespace

bool MayBeStatsJson(std::string_view head)
{
    // A cheap filter only: the key may sit at any depth or inside other text, and StatsJsonRuns
    // checks the real schema after parsing.
    head = head.substr(0, kStatsJsonHead);
    const std::size_t first = head.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && head[first] == '{' &&
           head.find(std::string("\"") + kKeySchema + "\"") != std::string_view::npos;
}

std::map<std::string, Provenance> StatsJsonRuns(std::string_view text, const std::string& jsonFile)
{
    std::map<std::string, Provenance> found;
    json doc;
    try {
        doc = json::parse(text.begin(), text.end());
    } catch (const json::exception&) {
        return found;
    }
    const json& runs = Member(doc, kKeyRuns);
    // A missing schema compares as null and so fails here, as does a document that is no object.
    if (Member(doc, kKeySchema) != json(kRunDataSchema) || !runs.is_array())
        return found;
    for (const json& run : runs) {
        const json& csv = Member(run, kKeyFramesCsv);
        if (!csv.is_string())
            continue;
        const std::string name = csv.get<std::string>();
        if (!name.empty() && !found.count(name))
            found.emplace(name, FromRun(doc, run, fs::path(jsonFile)));
    }
    return found;
}

Provenance ProvenanceFinder::Find(const std::string& csvFile)
{
    const fs::path csv = fs::path(AbsolutePath(csvFile));
    const std::string folder = csv.parent_path().string();
    // A folder without any stats JSON is stored as an empty map, so it is not searched again
    // either.
    auto it = folders_.find(folder);
    if (it == folders_.end())
        it = folders_.emplace(folder, ReadFolder(csv.parent_path())).first;
    const auto run = it->second.find(csv.filename().string());
    if (run == it->second.end())
        return Provenance{};
    // This is a reference into the cache, so a hash filled in below is there for the next request.
    // A path file that could not be read is remembered with an empty identity and not tried again.
    Provenance& p = run->second;
    if (p.pathHash.empty() && !p.pathFile.empty()) {
        auto known = identities_.find(p.pathFile);
        if (known == identities_.end()) {
            std::string identity, error;
            if (!FileIdentity(p.pathFile, p.pathFile, &identity, &error))
                identity.clear();
            known = identities_.emplace(p.pathFile, identity).first;
        }
        p.pathHash = known->second;
    }
    return p;
}
