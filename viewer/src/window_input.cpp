/*
 * Gathers a window's key, character and cursor events in the WindowInput its user pointer refers
 * to. GLFW calls the callbacks while it processes events; the frame loop reads the result and then
 * calls ClearWindowInput, or the same input would count twice.
 */
#include "window_input.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace {

WindowInput* InputOf(GLFWwindow* window)
{
    return static_cast<WindowInput*>(glfwGetWindowUserPointer(window));
}

void OnKey(GLFWwindow* window, int key, int, int action, int)
{
    // Only backspace repeats while held; other keys queue once per press.
    if (action == GLFW_PRESS || (action == GLFW_REPEAT && key == GLFW_KEY_BACKSPACE))
        InputOf(window)->pressed.push_back(key);
}

void OnChar(GLFWwindow* window, unsigned int codepoint)
{
    if (codepoint >= 32 && codepoint < 127)
        InputOf(window)->typed.push_back(static_cast<char>(codepoint));
}

void OnCursor(GLFWwindow* window, double x, double y)
{
    WindowInput* in = InputOf(window);
    // The first event has no earlier position to measure from, so it adds no movement.
    if (in->mouseKnown) {
        in->mouseDx += x - in->mouseX;
        in->mouseDy += y - in->mouseY;
    }
    in->mouseX = x;
    in->mouseY = y;
    in->mouseKnown = true;
}

} // namespace

void AttachWindowInput(GLFWwindow* window, WindowInput& input)
{
    glfwSetWindowUserPointer(window, &input);
    glfwSetKeyCallback(window, OnKey);
    glfwSetCharCallback(window, OnChar);
    glfwSetCursorPosCallback(window, OnCursor);
}

void ClearWindowInput(WindowInput& input)
{
    // mouseX, mouseY and mouseKnown stay, as the next movement is measured from them.
    input.pressed.clear();
    input.typed.clear();
    input.mouseDx = 0.0;
    input.mouseDy = 0.0;
}

bool KeyHeld(GLFWwindow* window, int key)
{
    return glfwGetKey(window, key) == GLFW_PRESS;
}
