// Holding back what the camera library prints on the host console (its
// end-of-run report) while the tool writes its own output, so that the
// report can be shown where it belongs. The console of the default host
// library is the process's standard output.
#ifndef QXCAM_TOOL_CONSOLE_CAPTURE_H
#define QXCAM_TOOL_CONSOLE_CAPTURE_H

#include <cstdio>
#include <string>

class ConsoleCapture {
  public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // Between Begin and End, standard output goes to a buffer.
    void Begin();
    void End();
    // Everything held back so far.
    const std::string& Text() const
    {
        return text_;
    }

  private:
    std::FILE* buffer_ = nullptr;
    int savedStdout_ = -1;
    std::string text_;
};

#endif
