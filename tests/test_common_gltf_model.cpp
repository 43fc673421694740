// The glTF model's file names: URIs decoded as a .gltf writes them, and
// the rule that only files in the asset's folder are read.
#include "scratch_folder.h"

#include <filesystem>
#include <string>

#include "gltf_model.h"

namespace fs = std::filesystem;

namespace {

TEST(CommonGltfModel, UrisDecodeTheirPercentEscapesOnly)
{
    const struct {
        const char* uri;
        const char* name;
    } cases[] = {
        {"rig%20data.bin", "rig data.bin"},
        {"rig.bi%6E", "rig.bin"}, // an escape at the very end
        {"%2e%2E/up.bin", "../up.bin"},
        {"a+b.bin", "a+b.bin"},
        {"100%", "100%"},
        {"cut%4", "cut%4"},
        {"%zz%4g.bin", "%zz%4g.bin"},
        {"%25%32%30", "%20"}, // decoded once
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GltfDecodedUri(c.uri), c.name) << c.uri;
}

class CommonGltfFolder : public ScratchFolderTest {};

TEST_F(CommonGltfFolder, OnlyFilesInTheAssetsFolderAreRead)
{
    const fs::path folder = dir / "asset";
    fs::create_directories(folder / "bins");
    Put("outside.bin", "x");
    fs::create_symlink("../outside.bin", folder / "link.bin");
    const struct {
        const char* name;
        const char* refusal; // empty: read, as the file beside the asset
    } cases[] = {
        {"rig.bin", ""},
        {"bins/../rig.bin", ""},
        {"bins/rig.bin", ""},
        {"c/d:e.bin", ""}, // a colon after a slash starts no scheme
        {"../outside.bin", "leads outside"},
        {"bins/../../outside.bin", "leads outside"},
        {"link.bin", "leads outside"},
        {"/etc/passwd", "not a relative file name"},
        {"http://host/rig.bin", "not a relative file name"},
        {"c:rig.bin", "not a relative file name"},
    };
    for (const auto& c : cases) {
        std::string file, error;
        const bool read = GltfFileInFolder(folder.string(), c.name, "buffer 0", &file, &error);
        EXPECT_EQ(read, *c.refusal == '\0') << c.name << ": " << error;
        if (read)
            EXPECT_EQ(fs::path(file), fs::weakly_canonical(folder / c.name)) << c.name;
        else
            EXPECT_NE(error.find(c.refusal), std::string::npos) << c.name << ": " << error;
    }
}

} // namespace
