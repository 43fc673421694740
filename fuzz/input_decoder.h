// Turns fuzzer bytes into call arguments (FuzzInput), and call arguments
// into such bytes (FuzzInputWriter, for the seeds). Past the end of the
// input every read gives 0, so any prefix of an input is an input too.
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

// The floats a tag byte below the table's size picks, so that the values
// that tell (the frame time, the default speed, the extremes of the float
// range, the infinities, NaN, a denormal, -0) are one byte away. Tags from
// the table's size to 0x7F pick the halves from -10 on; 0x80 and above are
// followed by four raw bytes.
struct FuzzFloatTable {
    static const float* Values()
    {
        static const float inf = std::numeric_limits<float>::infinity();
        static const float values[] = {0.0f,     1.0f,    -1.0f,    0.5f,    1.0f / 60.0f, 75.0f,
                                       0.1f,     100.0f,  1.0e6f,   -1.0e6f, 1.0e-6f,      1.0e30f,
                                       -1.0e30f, FLT_MAX, -FLT_MAX, FLT_MIN, 1.0e-45f,     inf,
                                       -inf,     NAN,     -0.0f,    3.0f,    7.5f,         1.0e3f,
                                       5.0f,     -0.5f,   1.0e-30f, 2.0e9f,  1.0e12f,      -7.5f};
        return values;
    }
    static const uint8_t kEntries = 30;
    static const uint8_t kRaw = 0x80;
};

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

    // A tag byte below 0x80 picks a value: the first entries from the table
    // of telling values, the rest the halves from -10 to 38.5, so that small
    // coordinates are common. 0x80 and above: four raw bytes, any float.
    float Float()
    {
        const uint8_t tag = Byte();
        if (tag >= FuzzFloatTable::kRaw) {
            const uint32_t bits = Raw32();
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return f;
        }
        if (tag < FuzzFloatTable::kEntries)
            return FuzzFloatTable::Values()[tag];
        return static_cast<float>(tag - FuzzFloatTable::kEntries) * 0.5f - 10.0f;
    }

    // Below 0x80: small values -8 .. 119; else four raw bytes.
    int32_t Int()
    {
        const uint8_t tag = Byte();
        if (tag >= FuzzFloatTable::kRaw)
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

// The bytes that FuzzInput reads back as the values written, each in its
// shortest form: a float or an integer of the tables as its tag alone.
class FuzzInputWriter {
  public:
    FuzzInputWriter& Byte(uint8_t b)
    {
        bytes_.push_back(b);
        return *this;
    }

    FuzzInputWriter& Raw32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            Byte(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }

    FuzzInputWriter& Float(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        for (uint8_t tag = 0; tag < FuzzFloatTable::kEntries; ++tag) {
            uint32_t entry;
            std::memcpy(&entry, &FuzzFloatTable::Values()[tag], sizeof entry);
            if (entry == bits)
                return Byte(tag);
        }
        const float steps = (f + 10.0f) * 2.0f;
        const int last = FuzzFloatTable::kRaw - 1 - FuzzFloatTable::kEntries;
        if (steps >= 0.0f && steps <= static_cast<float>(last) && steps == std::floor(steps))
            return Byte(static_cast<uint8_t>(FuzzFloatTable::kEntries + static_cast<int>(steps)));
        return Byte(FuzzFloatTable::kRaw).Raw32(bits);
    }

    FuzzInputWriter& Int(int32_t v)
    {
        if (v >= -8 && v < FuzzFloatTable::kRaw - 8)
            return Byte(static_cast<uint8_t>(v + 8));
        return Byte(FuzzFloatTable::kRaw).Raw32(static_cast<uint32_t>(v));
    }

    FuzzInputWriter& Bytes(const std::string& text)
    {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }

    const std::vector<uint8_t>& Written() const
    {
        return bytes_;
    }

  private:
    std::vector<uint8_t> bytes_;
};

#endif
