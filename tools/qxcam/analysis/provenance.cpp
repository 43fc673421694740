/*
 * Looks up what is recorded about the run behind a frames CSV. Find has ReadFolder scan the CSV's
 * folder on the first request, and FromRun flattens each run listed there into plain text fields.
 * Folders and path identities are cached for the life of the finder, so later changes on disk are
 * not noticed. A missing path hash is worked out only when its run is asked for.
 */
#include "analysis/provenance.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "file_io.h"
#include "path_identity.h"
#include "tool_error.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Returns "" for a non-object, a missing key or null, so callers can chain lookups without checks.
// Values that are not strings come back as JSON text: the number 1920 gives "1920".
std::string Text(const json& object, const char* key)
{
    if (!object.is_object())
        return "";
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return "";
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// "a b, c" from the given keys of an object, skipping the missing ones.
std::string Line(const json& object, std::initializer_list<const char*> keys)
{
    std::string line;
    for (const char* key : keys) {
        const std::string value = Text(object, key);
        if (!value.empty())
            line += (line.empty() ? "" : ", ") + value;
    }
    return line;
}

Provenance FromRun(const json& doc, const json& run, const fs::path& jsonFile)
{
    Provenance p;
    p.known = true;
    p.statsJson = jsonFile.string();
    p.program = Text(doc, "program");
    const std::string version = Text(doc, "version");
    if (!version.empty())
        p.program += (p.program.empty() ? "" : " ") + version;
    // The fallback makes the conditional yield a temporary, which the reference keeps alive to the
    // end of the function.
    const json& prov = run.contains("provenance") ? run["provenance"] : json::object();
    const json& path = prov.contains("path") ? prov["path"] : json::object();
    p.pathName = Text(path, "name");
    p.pathHash = Text(path, "hash");
    const std::string file = Text(path, "file");
    if (!file.empty()) {
        const fs::path f(file);
        p.pathFile = f.is_absolute() ? file : (jsonFile.parent_path() / f).string();
    }
    if (prov.contains("speed") && prov["speed"].is_number())
        p.speed = prov["speed"].get<double>();
    // The null fallback makes Line return "", as Text finds nothing in it.
    p.renderer = Line(prov.contains("renderer") ? prov["renderer"] : json(),
                      {"renderer", "version", "vendor", "platform"});
    p.machine = Line(prov.contains("machine") ? prov["machine"] : json(),
                     {"cpu", "os", "lp_num_threads", "gallium_driver"});
    if (prov.contains("frame")) {
        const json& frame = prov["frame"];
        const std::string w = Text(frame, "width"), h = Text(frame, "height");
        if (!w.empty() && !h.empty())
            p.frame = w + "x" + h;
        // Gives "1920x1080, 4 samples", or "4 samples" alone when either dimension is missing.
        const std::string samples = Text(frame, "samples");
        if (!samples.empty())
            p.frame += (p.frame.empty() ? "" : ", ") + samples + " samples";
    }
    p.started = Text(prov, "started");
    return p;
}

std::map<std::string, Provenance> ReadFolder(const fs::path& folder)
{
    std::map<std::string, Provenance> found;
    std::error_code ec;
    std::vector<fs::path> files;
    // The error_code forms turn a folder that cannot be listed into an empty result instead of an
    // exception.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".json" && it->is_regular_file(ec))
            files.push_back(it->path());
    // Directory order is unspecified; sorting, with the count check below, makes the first file by
    // name win every time.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        json doc;
        try {
            doc = json::parse(ReadWholeFile(file.string(), file.string()));
        } catch (const std::exception&) {
            // One unreadable or malformed file must not hide the runs named by the others.
            continue;
        }
        // The object test has to come first, because value() throws on other JSON types.
        if (!doc.is_object() || doc.value("schema", json()) != json(1) || !doc.contains("runs") ||
            !doc["runs"].is_array())
            continue;
        for (const json& run : doc["runs"]) {
            const std::string csv = Text(run, "frames_csv");
            if (!csv.empty() && run.is_object() && !found.count(csv))
                found[csv] = FromRun(doc, run, file);
        }
    }
    return found;
}

} // namespace

Provenance ProvenanceFinder::Find(const std::string& csvFile)
{
    const fs::path csv = fs::path(AbsolutePath(csvFile));
    const std::string folder = csv.parent_path().string();
    auto it = folders_.find(folder);
    // A folder without matching JSON is stored too, as an empty map, and is not scanned again.
    if (it == folders_.end())
        it = folders_.emplace(folder, ReadFolder(csv.parent_path())).first;
    const auto run = it->second.find(csv.filename().string());
    if (run == it->second.end())
        return Provenance{};
    // A reference into the cache, so a hash filled in below is kept for later calls.
    Provenance& p = run->second;
    if (p.pathHash.empty() && !p.pathFile.empty()) {
        auto known = identities_.find(p.pathFile);
        if (known == identities_.end()) {
            std::string identity, error;
            // A failure is remembered as "", so a path file shared by many runs is tried once, not
            // once per run.
            if (!FileIdentity(p.pathFile, p.pathFile, &identity, &error))
                identity.clear();
            known = identities_.emplace(p.pathFile, identity).first;
        }
        p.pathHash = known->second;
    }
    return p;
}
