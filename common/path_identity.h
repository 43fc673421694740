// The identity of a path file in run data: "fnv1a64:" and the 64-bit
// FNV-1a hash of the whole file's bytes as 16 lower-case hex digits. Every
// program that writes or reads run data names a path file this way.
#ifndef QXCAM_COMMON_PATH_IDENTITY_H
#define QXCAM_COMMON_PATH_IDENTITY_H

#include <cstddef>
#include <cstdint>
#include <string>

// The 64-bit FNV-1a hash of `size` bytes (offset basis 14695981039346656037,
// prime 1099511628211); `hash` carries it on over more bytes.
std::uint64_t Fnv1a64(const void* data, std::size_t size,
                      std::uint64_t hash = 14695981039346656037ull);

// "fnv1a64:" and the 16 hex digits of the hash of the bytes.
std::string PathIdentity(const void* data, std::size_t size);

// The identity of the file at `path`, read in pieces to its end (so a file
// of any size takes little memory); `shown` names it in messages. False
// with *error on InputFile's refusals or a read error.
bool FileIdentity(const std::string& path, const std::string& shown, std::string* identity,
                  std::string* error);

#endif
