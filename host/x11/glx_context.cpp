/*
 * Gives a window an OpenGL context through GLX, then swaps and destroys it. For a window of the
 * program's own, the visual is chosen first and the window made with it; context creation reads
 * the visual back from the window, whoever made it. Creation also leaves the context current and
 * records whether the visual is double-buffered, which decides both the limit on swaps and whether
 * a later swap does anything.
 */
#include "host/x11/glx_context.h"

#include <cstring>

namespace {

// Takes whole names only, since strstr also finds a name inside a longer one:
// "GLX_EXT_swap_control" matches the front of "GLX_EXT_swap_control_tear", but the next character
// is '_', so the search goes on after it.
bool listsExtension(const char* extensions, const char* name) {
    if (extensions == nullptr) return false;
    const size_t length = std::strlen(name);
    for (const char* at = std::strstr(extensions, name); at != nullptr;
         at = std::strstr(at + length, name)) {
        const bool starts = at == extensions || at[-1] == ' ';
        const bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

// A non-null answer does not prove that the driver supports the function, so callers look for the
// extension first.
template <typename Function>
Function lookUp(const char* name) {
    return reinterpret_cast<Function>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

// One swap per refresh at most, where the driver can wait for it; the frame schedule paces the
// rest. The first extension that the display offers and that takes the interval sets it.
void limitSwapsToRefresh(Display* display, int screen, Window window) {
    const char* extensions = glXQueryExtensionsString(display, screen);
    if (listsExtension(extensions, "GLX_EXT_swap_control")) {
        using SwapIntervalExt = void (*)(Display*, GLXDrawable, int);
        const auto setInterval = lookUp<SwapIntervalExt>("glXSwapIntervalEXT");
        if (setInterval != nullptr) {
            // This call returns no status, so it ends the search. The MESA and SGI calls below
            // name no window: they act on the current context, which must be bound before this
            // runs.
            setInterval(display, window, 1);
            return;
        }
    }
    if (listsExtension(extensions, "GLX_MESA_swap_control")) {
        using SwapIntervalMesa = int (*)(unsigned int);
        const auto setInterval = lookUp<SwapIntervalMesa>("glXSwapIntervalMESA");
        // Zero means the interval was accepted; any other answer falls through to SGI.
        if (setInterval != nullptr && setInterval(1) == 0) return;
    }
    if (listsExtension(extensions, "GLX_SGI_swap_control")) {
        using SwapIntervalSgi = int (*)(int);
        const auto setInterval = lookUp<SwapIntervalSgi>("glXSwapIntervalSGI");
        if (setInterval != nullptr) setInterval(1);
    }
}

}  // namespace

XVisualInfo* chooseGlxWindowVisual(Display* display, int screen) {
    int doubleBuffered[] = {GLX_RGBA, GLX_RED_SIZE,   1, GLX_GREEN_SIZE,   1,   GLX_BLUE_SIZE,
                            1,        GLX_DEPTH_SIZE, 1, GLX_DOUBLEBUFFER, None};
    XVisualInfo* visual = glXChooseVisual(display, screen, doubleBuffered);
    if (visual != nullptr) return visual;
    // Without GLX_DOUBLEBUFFER only single-buffered visuals match; this list asks for no depth
    // buffer either.
    int singleBuffered[] = {GLX_RGBA, GLX_RED_SIZE, 1, GLX_GREEN_SIZE, 1, GLX_BLUE_SIZE, 1, None};
    return glXChooseVisual(display, screen, singleBuffered);
}

bool createGlxContext(Display* display, Window window, GlxContext* out, const char** problem) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        *problem = "the window has gone";
        return false;
    }
    XVisualInfo wanted;
    // VisualIDMask makes XGetVisualInfo compare this field alone, so the others may stay unset.
    wanted.visualid = XVisualIDFromVisual(attributes.visual);
    int count = 0;
    XVisualInfo* visual = XGetVisualInfo(display, VisualIDMask, &wanted, &count);
    if (visual == nullptr || count < 1) {
        *problem = "the window's visual is unknown";
        return false;
    }
    int usesGl = 0;
    int rgba = 0;
    int doubleBuffered = 0;
    glXGetConfig(display, visual, GLX_USE_GL, &usesGl);
    glXGetConfig(display, visual, GLX_RGBA, &rgba);
    glXGetConfig(display, visual, GLX_DOUBLEBUFFER, &doubleBuffered);
    if (usesGl == 0 || rgba == 0) {
        XFree(visual);
        *problem = "the window's visual does not support RGBA OpenGL";
        return false;
    }
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    XFree(visual);
    if (context == nullptr) {
        *problem = "no OpenGL context could be made for the window";
        return false;
    }
    if (glXMakeCurrent(display, window, context) == False) {
        glXDestroyContext(display, context);
        *problem = "the OpenGL context could not be made current";
        return false;
    }
    // Filled in only once nothing can fail, so a failure leaves out as the caller passed it.
    out->display = display;
    out->context = context;
    out->doubleBuffered = doubleBuffered != 0;
    if (out->doubleBuffered) {
        limitSwapsToRefresh(display, XScreenNumberOfScreen(attributes.screen), window);
    }
    return true;
}

void swapGlxBuffers(const GlxContext& context, Window window) {
    if (context.doubleBuffered) glXSwapBuffers(context.display, window);
}

void destroyGlxContext(GlxContext& context) {
    if (context.context == nullptr) return;
    // GLX puts off destroying a context that is still current, so it is released first.
    glXMakeCurrent(context.display, None, nullptr);
    glXDestroyContext(context.display, context.context);
    // Makes a second call harmless.
    context.context = nullptr;
}
