// What a run ran on, from the stats JSON (run_data_format.h) that names its
// frames CSV. The JSON lies in the CSV's folder and lists the run in "runs"
// with "frames_csv" equal to the CSV's file name.
//
// Only what can be a stats JSON is read: a file of at most
// kMaxStatsJsonBytes whose first kStatsJsonHead bytes start with '{' and
// hold the key "schema", and whose schema is 1. Anything else in the folder
// (other JSON, unreadable or broken files) is passed over without being
// read whole.
#ifndef QXCAM_ANALYSIS_PROVENANCE_H
#define QXCAM_ANALYSIS_PROVENANCE_H

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

constexpr std::size_t kMaxStatsJsonBytes = std::size_t(16) << 20;
constexpr std::size_t kStatsJsonHead = 4096;
// Text taken from a stats JSON is cut after this many bytes.
constexpr std::size_t kProvenanceTextLimit = 200;

struct Provenance {
    bool known = false;
    std::string statsJson; // the JSON file that named the run
    std::string program;   // "qxcam-viewer 1.0.0"
    std::string commit;    // the build's commit ("-dirty" when it had changes)
    std::string pathName;
    std::string pathFile; // as the JSON gives it, relative ones taken from the JSON's folder
    std::string pathHash; // "fnv1a64:<16 hex digits>"; when the JSON gives none, the
                          // identity of pathFile as it is now ("" if unreadable)
    double speed = 0.0;   // 0 when not given (or not finite and above 0)
    // One line each, "" when not given: what the renderer, the machine and
    // the frame were. Two runs differ in one when the lines differ.
    std::string renderer;
    std::string machine;
    std::string frame;
    std::string started; // UTC, as the JSON gives it
};
// Every text field is valid UTF-8 without control characters, at most
// kProvenanceTextLimit bytes and "..." (the path file's name excepted, which
// is used as it is).

// Whether the first bytes of a file can start a stats JSON (see above);
// only the first kStatsJsonHead bytes are looked at.
bool MayBeStatsJson(std::string_view head);

// The runs a stats JSON's text names, by their CSV's file name, with
// `jsonFile` as the file it came from (the folder of relative path files).
// Empty for text that is not a schema-1 stats JSON. The first entry for a
// CSV counts.
std::map<std::string, Provenance> StatsJsonRuns(std::string_view text, const std::string& jsonFile);

// Finds the provenance of frames CSV files, reading each folder's stats JSON
// files once, in natural order (run_data_format.h); when two name one CSV, the
// first counts.
class ProvenanceFinder {
  public:
    Provenance Find(const std::string& csvFile);

  private:
    std::map<std::string, std::map<std::string, Provenance>> folders_;
    std::map<std::string, std::string> identities_; // of path files, by name
};

#endif
