// The reference for `qxcam report`'s speed: a plain streaming parse of a
// frames CSV, as short as such a parse gets. It reads the file in pieces of
// 1 MiB, finds the frame_ms, distance and loop columns in the header, and
// parses those fields of every row with std::from_chars into three arrays,
// which is the least any analysis of the file must do. No checks beyond
// what the parse needs, no quoting.
//
//     qxcam_csv_reference FILE     prints the rows and the sums
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Columns {
    std::vector<double> frameMs, distance;
    std::vector<int> loop;
};

int Index(std::string_view header, std::string_view name)
{
    int index = 0;
    std::size_t at = 0;
    while (true) {
        const std::size_t comma = header.find(',', at);
        if (header.substr(at, comma - at) == name)
            return index;
        if (comma == std::string_view::npos)
            return -1;
        at = comma + 1;
        ++index;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "rb");
    if (!file) {
        std::perror(argv[1]);
        return 2;
    }
    Columns c;
    std::vector<char> piece(1 << 20);
    std::string carry;
    int ms = -1, distance = -1, loop = -1;
    bool header = true;
    const auto line = [&](std::string_view text) {
        if (header) {
            ms = Index(text, "frame_ms");
            distance = Index(text, "distance");
            loop = Index(text, "loop");
            header = false;
            return;
        }
        int index = 0;
        const char* at = text.data();
        const char* end = at + text.size();
        while (at <= end) {
            const char* comma = static_cast<const char*>(std::memchr(at, ',', end - at));
            const char* stop = comma ? comma : end;
            if (index == ms || index == distance) {
                double v = 0.0;
                std::from_chars(at, stop, v);
                (index == ms ? c.frameMs : c.distance).push_back(v);
            } else if (index == loop) {
                int v = 0;
                std::from_chars(at, stop, v);
                c.loop.push_back(v);
            }
            if (!comma)
                break;
            at = comma + 1;
            ++index;
        }
    };
    std::size_t got = 0;
    while ((got = std::fread(piece.data(), 1, piece.size(), file)) > 0) {
        const char* at = piece.data();
        const char* end = at + got;
        while (const char* newline = static_cast<const char*>(std::memchr(at, '\n', end - at))) {
            if (carry.empty()) {
                line(std::string_view(at, static_cast<std::size_t>(newline - at)));
            } else {
                carry.append(at, newline);
                line(carry);
                carry.clear();
            }
            at = newline + 1;
        }
        carry.append(at, end);
    }
    if (!carry.empty())
        line(carry);
    std::fclose(file);
    double sumMs = 0.0, sumDistance = 0.0;
    long long sumLoop = 0;
    for (double v : c.frameMs)
        sumMs += v;
    for (double v : c.distance)
        sumDistance += v;
    for (int v : c.loop)
        sumLoop += v;
    std::printf("%zu rows, frame_ms %.6f, distance %.3f, loop %lld\n", c.frameMs.size(), sumMs,
                sumDistance, sumLoop);
    return 0;
}
