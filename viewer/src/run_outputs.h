// What the frame loop's observers gather in a run, and the files written
// from it: the monitor's marks with the viewer's own columns, the PNG of
// every frame, and the contact sheet.
#ifndef QXCAM_VIEWER_RUN_OUTPUTS_H
#define QXCAM_VIEWER_RUN_OUTPUTS_H

#include <string>
#include <vector>

#include "contact_sheet.h"
#include "frame_loop.h"
#include "frames_csv.h"
#include "options.h"

// Marks every measured frame to the kernel's frame-rate monitor with its
// time and counts (zekKernel_FrameDoneTimed; the kernel refuses a frame of
// no time, which is then not counted), and keeps, for each frame the
// monitor recorded, where the camera stood and the frame's GPU time.
class MonitorObserver : public NullObserver {
  public:
    bool OnFrame(const FrameInfo& frame, std::string& error) override;
    void OnGpuTime(const GpuTime& time) override;

    // One per frame the monitor recorded, in order.
    const std::vector<ViewerFrame>& frames() const
    {
        return frames_;
    }

  private:
    std::vector<ViewerFrame> frames_;
    std::vector<long> recordOfFrame_; // index into frames_ per loop frame, -1 if not recorded
};

// Writes every frame as <dir>/frame_NNNNN.png, NNNNN the frame's number from
// 1 (the frames CSV's numbering in a benchmark run), by the output rule
// against `inputs`; nothing at all when `dir` is empty.
class PngObserver : public NullObserver {
  public:
    PngObserver(std::string dir, std::vector<std::string> inputs)
        : dir_(std::move(dir)), inputs_(std::move(inputs))
    {
    }
    bool WantsImage(const FrameInfo&) override
    {
        return !dir_.empty();
    }
    bool OnImage(const FrameInfo& frame, const Image& image, std::string& error) override;

  private:
    std::string dir_;
    std::vector<std::string> inputs_;
    std::string bytes_; // reused from frame to frame
};

// Takes the measured frames at even steps along the run for the sheet;
// none when not `wanted`.
class ContactSheetObserver : public NullObserver {
  public:
    ContactSheetObserver(bool wanted, ContactSheet sheet)
        : wanted_(wanted), sheet_(std::move(sheet))
    {
    }
    bool WantsImage(const FrameInfo& frame) override;
    bool OnImage(const FrameInfo& frame, const Image& image, std::string& error) override;
    const ContactSheet& sheet() const
    {
        return sheet_;
    }

  private:
    bool wanted_;
    ContactSheet sheet_;
};

// The loop settings of the options: --max-frames, and `step` as the fixed
// step of measured frames (0: their own time).
FrameLoopSettings LoopSettings(const ViewerOptions& options, float step);

// Checks, before anything is flown, that the --png folder (when given)
// exists: folders are never made. False with one line naming it.
bool CheckPngFolder(const ViewerOptions& options, std::string& error);

// The name of run `run` (from 1) of `runs` for an output named `file`: the
// name itself for a single run, else the name with "-<run>" before its
// extension ("base.csv" gives "base-2.csv").
std::string RunFileName(const std::string& file, int run, int runs);

#endif
