// Turns fuzzer bytes into call arguments. Past the end of the input every
// read gives 0, so any prefix of an input is an input too.
#ifndef QXCAM_FUZZ_INPUT_DECODER_H
#define QXCAM_FUZZ_INPUT_DECODER_H

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

class FuzzInput {
  public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Empty() const
    {
        return position_ >= size_;
    }

    uint8_t Byte()
    {
        return position_ < size_ ? data_[position_++] : 0;
    }

    uint32_t Raw32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(Byte()) << (8 * i);
        return v;
    }

    // A tag byte below 0x80 picks a value: the first entries from a table of
    // telling values, the rest the halves from -10 to 37.5, so that small
    // coordinates are common. 0x80 and above: four raw bytes, any float.
    float Float()
    {
        const uint8_t tag = Byte();
        if (tag >= 0x80) {
            const uint32_t bits = Raw32();
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return f;
        }
        const float inf = std::numeric_limits<float>::infinity();
        const float table[] = {0.0f,     1.0f,    -1.0f,    0.5f,    1.0f / 60.0f, 75.0f,
                               0.1f,     100.0f,  1.0e6f,   -1.0e6f, 1.0e-6f,      1.0e30f,
                               -1.0e30f, FLT_MAX, -FLT_MAX, FLT_MIN, 1.0e-45f,     inf,
                               -inf,     NAN,     -0.0f,    3.0f,    7.5f,         1.0e3f,
                               5.0f,     -0.5f,   1.0e-30f, 2.0e9f,  1.0e12f,      -7.5f};
        const size_t entries = sizeof table / sizeof table[0];
        if (tag < entries)
            return table[tag];
        return static_cast<float>(tag - entries) * 0.5f - 10.0f;
    }

    // Below 0x80: small values -8 .. 119; else four raw bytes.
    int32_t Int()
    {
        const uint8_t tag = Byte();
        if (tag >= 0x80)
            return static_cast<int32_t>(Raw32());
        return static_cast<int32_t>(tag) - 8;
    }

    std::vector<uint8_t> Bytes(size_t count)
    {
        std::vector<uint8_t> out;
        for (size_t i = 0; i < count && !Empty(); ++i)
            out.push_back(Byte());
        return out;
    }

    // A name as the host hands it to SavePath or LoadPath, and the file the
    // fake file system holds for it (launch directory C:\game\).
    const char* Name()
    {
        return Names()[Byte() % kNames].c_str();
    }

    const char* FileName()
    {
        return Files()[Byte() % kNames].c_str();
    }

  private:
    static const int kNames = 5;

    static const std::string* Names()
    {
        static const std::string names[kNames] = {"a", "sub\\b", "C:\\abs.bin", "/tmp/qx.path",
                                                  std::string(300, 'n')};
        return names;
    }

    static const std::string* Files()
    {
        static const std::string files[kNames] = {
            "C:\\game\\base\\__worlds\\a.quorFlyCam", "C:\\game\\base\\__worlds\\sub\\b.quorFlyCam",
            "C:\\abs.bin", "/tmp/qx.path", "C:\\never-opened"};
        return files;
    }

    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

#endif
