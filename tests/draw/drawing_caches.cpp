// When the tests are done, cairo's and fontconfig's caches are let go of,
// as qxcam does after its last picture, so that the leak checker sees the
// tests' own memory alone.
#include <gtest/gtest.h>

#include "draw/picture_file.h"

namespace {

class ReleaseCaches : public testing::Environment {
  public:
    void TearDown() override
    {
        ReleaseDrawingCaches();
    }
};

const testing::Environment* const kReleaseCaches =
    testing::AddGlobalTestEnvironment(new ReleaseCaches);

} // namespace
