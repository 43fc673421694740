/*
 * Carries out what the frame loop's observers do with frames, GPU times and images, and answers
 * small questions about a run's options and file names. MonitorObserver ties GPU times that arrive
 * later to the frames it recorded, so OnFrame must have seen a frame before its time comes in.
 */
#include "run_outputs.h"

#include <cstdio>
#include <filesystem>

#include "outputs.h"
#include "png_file.h"
#include "qxKernel.h"

namespace fs = std::filesystem;

bool MonitorObserver::OnFrame(const FrameInfo& frame, std::string&)
{
    if (static_cast<std::size_t>(frame.frame) >= recordOfFrame_.size())
        recordOfFrame_.resize(static_cast<std::size_t>(frame.frame) + 1, -1);
    // The order matters: an unmeasured frame is not passed to the kernel. If frames 0 and 1 are
    // unmeasured and frame 2 is recorded, recordOfFrame_ becomes {-1, -1, 0}.
    if (frame.measured && zekKernel_FrameDoneTimed(frame.seconds, frame.counts.vertices,
                                                   frame.counts.faces, frame.counts.drawCalls)) {
        recordOfFrame_[static_cast<std::size_t>(frame.frame)] = static_cast<long>(frames_.size());
        frames_.push_back(ViewerFrame{frame.sample, std::nullopt});
    }
    return true;
}

void MonitorObserver::OnGpuTime(const GpuTime& time)
{
    // Times for frames OnFrame has not seen are dropped.
    if (time.frame < 0 || static_cast<std::size_t>(time.frame) >= recordOfFrame_.size())
        return;
    const long record = recordOfFrame_[static_cast<std::size_t>(time.frame)];
    if (record >= 0)
        frames_[static_cast<std::size_t>(record)].gpuMs = time.ms;
}

bool PngObserver::OnImage(const FrameInfo& frame, const Image& image, std::string& error)
{
    char name[32];
    // Loop frames count from 0, so frame 0 becomes frame_00001.png.
    std::snprintf(name, sizeof name, "/frame_%05ld.png", frame.frame + 1);
    return EncodePng(image, bytes_, error) && WriteOutput(dir_ + name, inputs_, bytes_, error);
}

bool ContactSheetObserver::WantsImage(const FrameInfo& frame)
{
    return wanted_ && frame.measured && ContactSheetWants(sheet_, frame.sample.distance);
}

bool ContactSheetObserver::OnImage(const FrameInfo& frame, const Image& image, std::string&)
{
    char label[96];
    std::snprintf(label, sizeof label, "F%ld  D %.0f  SEG %d  LOOP %d", frame.frame + 1,
                  frame.sample.distance, frame.sample.segment, frame.sample.loop + 1);
    AddContactTile(sheet_, image, label);
    return true;
}

FrameLoopSettings LoopSettings(const ViewerOptions& options, float step)
{
    FrameLoopSettings settings;
    settings.fixedStep = step;
    settings.maxFrames = options.maxFrames;
    return settings;
}

bool CheckPngFolder(const ViewerOptions& options, std::string& error)
{
    std::error_code ec;
    // The error_code overload reports a failed lookup as false instead of throwing.
    if (options.pngDir.empty() || fs::is_directory(options.pngDir, ec))
        return true;
    error = "--png " + options.pngDir + ": " +
            (fs::exists(options.pngDir, ec) ? "not a folder" : "the folder does not exist");
    return false;
}

std::string RunFileName(const std::string& file, int run, int runs)
{
    if (runs <= 1)
        return file;
    const fs::path path(file);
    const std::string suffix = "-" + std::to_string(run);
    fs::path name = path.stem();
    // += joins text without a separator, where / would start a new folder level: "out/base.csv" in
    // run 2 becomes "out/base-2.csv".
    name += suffix;
    name += path.extension();
    return (path.parent_path() / name).string();
}
