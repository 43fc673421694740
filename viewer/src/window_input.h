// Key presses and typed characters of a GLFW window, queued by its callbacks
// and taken by the frame loop once per frame.
#ifndef QXCAM_VIEWER_WINDOW_INPUT_H
#define QXCAM_VIEWER_WINDOW_INPUT_H

#include <string>
#include <vector>

struct GLFWwindow;

struct WindowInput {
    std::vector<int> pressed; // GLFW key codes, in order
    std::string typed;        // characters typed (ASCII only)
    double mouseX = 0.0, mouseY = 0.0;
    bool mouseKnown = false;
    double mouseDx = 0.0, mouseDy = 0.0; // movement since the last frame
};

// Installs the callbacks; `input` must outlive the window.
void AttachWindowInput(GLFWwindow* window, WindowInput& input);

// Clears the queues for the next frame.
void ClearWindowInput(WindowInput& input);

bool KeyHeld(GLFWwindow* window, int key);

#endif
