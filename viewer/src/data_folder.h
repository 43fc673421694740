// Where the viewer finds its data: the bundled sample flight, and every path
// name (the camera library looks a name up as base/__worlds/NAME.quorFlyCam
// in its launch directory). In a build that folder is the program's own;
// installed, the data lies in share/qxcam, found from the program's folder,
// so that an unpacked tree works wherever it lies.
#ifndef QXCAM_VIEWER_DATA_FOLDER_H
#define QXCAM_VIEWER_DATA_FOLDER_H

#include <string>

// The name of the bundled sample flight, the path flown by default.
constexpr char kSampleName[] = "sample";

// The installed data folder relative to the program's folder, such as
// "../share/qxcam".
extern const char kInstalledDataFolder[];

// The data folder for a program in `programFolder` (ending with '/'): that
// folder itself when base/__worlds is in it, else the installed data folder
// when base/__worlds is in that, else the program's folder again (a name
// then stands for a file there, which a load names when it fails). The
// result ends with '/', but for an empty (unknown) program folder, which is
// given back as it is.
std::string FindDataFolder(const std::string& programFolder);

// Points the library's launch directory at FindDataFolder of the running
// program's folder. False when the folder is too long for the library to
// take (it then keeps the program's folder).
bool UseDataFolder();

#endif
