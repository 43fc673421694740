// What a run ran on, from the stats JSON (schema 1) that names its frames
// CSV. The JSON lies in the CSV's folder and lists the run in "runs" with
// "frames_csv" equal to the CSV's file name; any other JSON file there is
// passed over.
#ifndef QXCAM_ANALYSIS_PROVENANCE_H
#define QXCAM_ANALYSIS_PROVENANCE_H

#include <map>
#include <string>

struct Provenance {
    bool known = false;
    std::string statsJson; // the JSON file that named the run
    std::string program;   // "qxcam-viewer 1.0.0"
    std::string pathName;
    std::string pathFile; // as the JSON gives it, relative ones taken from the JSON's folder
    std::string pathHash; // "fnv1a64:<16 hex digits>"; when the JSON gives none, the
                          // identity of pathFile as it is now ("" if unreadable)
    double speed = 0.0;   // 0 when not given
    // One line each, "" when not given: what the renderer, the machine and
    // the frame were. Two runs differ in one when the lines differ.
    std::string renderer;
    std::string machine;
    std::string frame;
    std::string started;
};

// Finds the provenance of frames CSV files, reading each folder's JSON
// files once. Unreadable files and JSON of other kinds are passed over;
// when two stats JSON files name one CSV, the first by name counts.
class ProvenanceFinder {
  public:
    Provenance Find(const std::string& csvFile);

  private:
    std::map<std::string, std::map<std::string, Provenance>> folders_;
    std::map<std::string, std::string> identities_; // of path files, by name
};

#endif
