/*
 * Names a run of bytes by its 64-bit FNV-1a hash, written as text. PathIdentity hashes memory and
 * FileIdentity a file in chunks, but both use the same hash and format, so equal bytes give equal
 * text.
 */
#include "path_identity.h"

#include <vector>

#include "input_file.h"

namespace {

std::string IdentityText(std::uint64_t hash)
{
    const char* digits = "0123456789abcdef";
    std::string out = "fnv1a64:";
    // Starts at the top four bits and keeps leading zeros, so the text has a fixed 16 digits.
    for (int shift = 60; shift >= 0; shift -= 4)
        out += digits[(hash >> shift) & 15];
    return out;
}

} // namespace

std::uint64_t Fnv1a64(const void* data, std::size_t size, std::uint64_t hash)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string PathIdentity(const void* data, std::size_t size)
{
    return IdentityText(Fnv1a64(data, size));
}

bool FileIdentity(const std::string& path, const std::string& shown, std::string* identity,
                  std::string* error)
{
    InputFile file;
    if (!file.Open(path, shown, error))
        return false;
    std::vector<unsigned char> chunk(1 << 16);
    // With size 0 the null pointer is not read and the hash's starting value comes back.
    std::uint64_t hash = Fnv1a64(nullptr, 0);
    while (true) {
        std::size_t got = 0;
        if (!file.Read(chunk.data(), chunk.size(), &got, error))
            return false;
        hash = Fnv1a64(chunk.data(), got, hash);
        // A file of exactly 65536 bytes takes a second, empty read, which leaves the hash
        // unchanged.
        if (got < chunk.size())
            break;
    }
    *identity = IdentityText(hash);
    return true;
}
