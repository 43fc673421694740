// Path names and path files, as the programs that load paths through the
// camera library see them. The library turns a name into a file by its own
// rule (quorFlyCam_LoadPath and quorFlyCam_SavePath); PathFileForName is
// that rule for a program that reads the same file itself, and
// LibraryNameForFile the name that makes the library open a given file.
#ifndef QXCAM_COMMON_PATH_NAME_H
#define QXCAM_COMMON_PATH_NAME_H

#include <cstddef>
#include <string>

// Where, below the launch directory, the library looks for a path name,
// and the extension it adds.
constexpr char kPathNameFolder[] = "base/__worlds/";
constexpr char kPathFileExtension[] = ".quorFlyCam";

// The longest name quorFlyCam_LoadPath and quorFlyCam_SavePath take, and
// the longest file a name may become, in characters.
constexpr std::size_t kLibraryNameLimit = 255;

// The file the library opens for `name`, as the default file library opens
// it: a name holding ':' (off Windows also one starting with '/') is
// complete and used as is; any other is
// <launchDirectory>base/__worlds/<name>.quorFlyCam. Off Windows every '\'
// is read as '/', as the file library reads it, so "tours\city" is the file
// city.quorFlyCam in the folder tours of __worlds. `launchDirectory` ends
// with a separator. The library refuses a name whose file is longer than
// kLibraryNameLimit; this gives the file all the same.
std::string PathFileForName(const std::string& name, const std::string& launchDirectory);

// Whether a program's path argument names a file rather than a path name:
// one with a folder part (a '/'), one ending with .quorFlyCam, or one that
// exists (relative to the current folder) as anything but a folder. Any
// other argument is a name, for PathFileForName.
bool NamesPathFile(const std::string& argument);

// The name that makes the library open `file`: its absolute, normalized
// form, which the library takes as complete. False with *error, one line
// without the file's name, when the library could not open it by any name:
//   "the name holds a '\', which the host's file library reads as a folder
//    separator; rename the file"
//   "the full path has 300 characters; the camera library takes at most 255"
bool LibraryNameForFile(const std::string& file, std::string* name, std::string* error);

#endif
