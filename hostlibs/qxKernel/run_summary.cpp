// Statistics of a run of the frame-rate monitor, and its JSON and CSV files.
#include "frame_log.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The average rate of `count` frames that took `seconds` together; 0 when
// they took no time.
double Rate(double count, double seconds)
{
    return seconds > 0.0 ? count / seconds : 0.0;
}

// Average rate of the `count` longest frames of `sorted` (ascending).
double SlowestRate(const std::vector<double>& sorted, size_t count)
{
    double sum = 0.0;
    for (size_t i = sorted.size() - count; i < sorted.size(); ++i)
        sum += sorted[i];
    return Rate(static_cast<double>(count), sum);
}

// Appends the shortest text that reads back as exactly `value`, whatever
// the process's locale ('.' as the decimal point); "null" for a value that
// is not finite.
void AppendNumber(std::string& out, double value)
{
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char text[32];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
    out.append(text, end.ptr);
}

void AppendNumber(std::string& out, unsigned long value)
{
    char text[24];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value);
    out.append(text, end.ptr);
}

// A file written in pieces of about 64 KiB, so that a long run's CSV is
// never held in memory whole.
class TextFile {
  public:
    explicit TextFile(const char* path) : file_(std::fopen(path, "wb")) {}
    ~TextFile()
    {
        Close();
    }
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    bool IsOpen() const
    {
        return file_ != nullptr;
    }
    // Where to append text; Flush() when it may have grown past a piece.
    std::string& Text()
    {
        return text_;
    }
    void Flush(bool always = false)
    {
        if (text_.size() < kPiece && !always)
            return;
        if (file_ != nullptr && std::fwrite(text_.data(), 1, text_.size(), file_) != text_.size())
            failed_ = true;
        text_.clear();
    }
    // True when the file was open and everything reached it.
    bool Close()
    {
        if (file_ == nullptr)
            return false;
        Flush(true);
        failed_ = std::fclose(file_) != 0 || failed_;
        file_ = nullptr;
        return !failed_;
    }

  private:
    static constexpr size_t kPiece = size_t{1} << 16;
    std::FILE* file_;
    std::string text_;
    bool failed_ = false;
};

} // namespace

namespace qxkernel {

zekRunSummary Summarize(const FrameStore& frames, double totalTime)
{
    zekRunSummary s{};
    const size_t n = frames.Size();
    if (n == 0)
        return s;

    std::vector<double> times; // seconds, ascending
    times.reserve(n);
    double vertices = 0.0, faces = 0.0, dpCalls = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const zekFrameRecord& f = frames[i];
        times.push_back(f.frameMs / 1000.0);
        vertices += static_cast<double>(f.vertices);
        faces += static_cast<double>(f.faces);
        dpCalls += static_cast<double>(f.dpCalls);
    }
    std::sort(times.begin(), times.end());

    const double count = static_cast<double>(n);
    s.frameCount = static_cast<unsigned long>(n);
    s.totalTime = totalTime;
    s.averageFps = Rate(count, totalTime);
    s.averageVertices = vertices / count;
    s.averageFaces = faces / count;
    s.averageDpCalls = dpCalls / count;

    // Frames of zero duration have no finite rate: they are left out of the
    // minimal and maximal FPS.
    const auto firstTimed = std::upper_bound(times.begin(), times.end(), 0.0);
    if (firstTimed != times.end()) {
        s.minimalFps = 1.0 / times.back();
        s.maximalFps = 1.0 / *firstTimed;
    }

    const double median = n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2.0;
    s.medianFps = Rate(1.0, median);
    s.low1PercentFps = SlowestRate(times, std::max<size_t>(1, n / 100));
    s.low01PercentFps = SlowestRate(times, std::max<size_t>(1, n / 1000));
    // Nearest rank: the ceil(0.99 n)-th smallest frame time.
    const size_t rank = (99 * n + 99) / 100;
    s.p99FrameMs = times[rank - 1] * 1000.0;
    return s;
}

} // namespace qxkernel

namespace {

// The summary of the frames marked so far.
zekRunSummary CurrentSummary()
{
    zekRunSummary s{};
    qxkernel::WithFrames([&s](const qxkernel::FrameStore& frames, double totalTime) {
        s = qxkernel::Summarize(frames, totalTime);
    });
    return s;
}

} // namespace

extern "C" {

int zekKernel_GetRunSummary(zekRunSummary* out)
{
    if (out == nullptr)
        return 0;
    *out = CurrentSummary();
    return out->frameCount > 0 ? 1 : 0;
}

int zekKernel_WriteRunSummaryJson(const char* path)
{
    if (path == nullptr)
        return 0;
    const zekRunSummary s = CurrentSummary();
    const std::pair<const char*, double> values[] = {
        {"total_time", s.totalTime},
        {"average_fps", s.averageFps},
        {"minimal_fps", s.minimalFps},
        {"maximal_fps", s.maximalFps},
        {"median_fps", s.medianFps},
        {"low_1_percent_fps", s.low1PercentFps},
        {"low_0_1_percent_fps", s.low01PercentFps},
        {"p99_frame_ms", s.p99FrameMs},
        {"average_vertices", s.averageVertices},
        {"average_faces", s.averageFaces},
        {"average_draw_calls", s.averageDpCalls},
    };
    TextFile file(path);
    if (!file.IsOpen())
        return 0;
    std::string& text = file.Text();
    text = "{\n  \"schema\": 1,\n  \"frame_count\": ";
    AppendNumber(text, s.frameCount);
    for (const auto& value : values) {
        text += ",\n  \"";
        text += value.first;
        text += "\": ";
        AppendNumber(text, value.second);
    }
    text += "\n}\n";
    return file.Close() ? 1 : 0;
}

int zekKernel_WriteFramesCsv(const char* path)
{
    if (path == nullptr)
        return 0;
    TextFile file(path);
    if (!file.IsOpen())
        return 0;
    std::string& text = file.Text();
    text = "frame,time,frame_ms,vertices,faces,draw_calls\n";
    qxkernel::WithFrames([&file, &text](const qxkernel::FrameStore& frames, double) {
        for (size_t i = 0; i < frames.Size(); ++i) {
            const zekFrameRecord& f = frames[i];
            AppendNumber(text, static_cast<unsigned long>(i + 1));
            text += ',';
            AppendNumber(text, f.time);
            text += ',';
            AppendNumber(text, f.frameMs);
            text += ',';
            AppendNumber(text, f.vertices);
            text += ',';
            AppendNumber(text, f.faces);
            text += ',';
            AppendNumber(text, f.dpCalls);
            text += '\n';
            file.Flush();
        }
    });
    return file.Close() ? 1 : 0;
}

} // extern "C"
