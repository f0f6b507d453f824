#include "host/linux/egl_context.h"

#include <EGL/eglext.h>

#include <cstddef>
#include <vector>

namespace {

// EGL 1.5's platform call where the library offers it; the extension's form on older ones.
EGLDisplay platformDisplay(EGLenum platform, void* nativeDisplay) {
    EGLDisplay display = eglGetPlatformDisplay(platform, nativeDisplay, nullptr);
    if (display != EGL_NO_DISPLAY) return display;
    const auto extensionForm = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (extensionForm == nullptr) return EGL_NO_DISPLAY;
    return extensionForm(platform, nativeDisplay, nullptr);
}

std::vector<EGLConfig> windowConfigs(EGLDisplay display, EGLint depthBits) {
    const EGLint wanted[] = {EGL_SURFACE_TYPE,
                             EGL_WINDOW_BIT,
                             EGL_RENDERABLE_TYPE,
                             EGL_OPENGL_BIT,
                             EGL_COLOR_BUFFER_TYPE,
                             EGL_RGB_BUFFER,
                             EGL_RED_SIZE,
                             1,
                             EGL_GREEN_SIZE,
                             1,
                             EGL_BLUE_SIZE,
                             1,
                             EGL_DEPTH_SIZE,
                             depthBits,
                             EGL_NONE};
    EGLint count = 0;
    if (eglChooseConfig(display, wanted, nullptr, 0, &count) != EGL_TRUE || count <= 0) return {};
    std::vector<EGLConfig> configs(static_cast<std::size_t>(count));
    if (eglChooseConfig(display, wanted, configs.data(), count, &count) != EGL_TRUE) return {};
    configs.resize(static_cast<std::size_t>(count));
    return configs;
}

EGLint attribute(EGLDisplay display, EGLConfig config, EGLint name) {
    EGLint value = 0;
    if (eglGetConfigAttrib(display, config, name, &value) != EGL_TRUE) return 0;
    return value;
}

bool anyConfigHasVisual(EGLDisplay display, const std::vector<EGLConfig>& configs) {
    for (EGLConfig config : configs) {
        if (attribute(display, config, EGL_NATIVE_VISUAL_ID) != 0) return true;
    }
    return false;
}

// Among configs in EGL's own order (the fewest depth bits that meet the request first): with a
// visual given, the first of that visual; otherwise the first opaque one with a visual, since an
// alpha channel on a window of its own would let a compositor show through the picture.
// Wayland's configs have no visual at all, and EGL lists those of 10 bits a channel first, which
// not every compositor's renderer takes: there the first opaque one of 8 bits a channel.
EGLConfig pickConfig(EGLDisplay display, const std::vector<EGLConfig>& configs,
                     EGLint nativeVisualId) {
    const bool visualsListed = anyConfigHasVisual(display, configs);
    EGLConfig withAlpha = nullptr;
    for (EGLConfig config : configs) {
        const EGLint visual = attribute(display, config, EGL_NATIVE_VISUAL_ID);
        if (nativeVisualId != 0) {
            if (visual == nativeVisualId) return config;
            continue;
        }
        if (visualsListed ? visual == 0 : attribute(display, config, EGL_RED_SIZE) != 8) continue;
        if (attribute(display, config, EGL_ALPHA_SIZE) == 0) return config;
        if (withAlpha == nullptr) withAlpha = config;
    }
    return withAlpha;
}

}  // namespace

bool openEglDisplay(EGLenum platform, void* nativeDisplay, EglContext* out, const char** problem) {
    EGLDisplay display = platformDisplay(platform, nativeDisplay);
    if (display == EGL_NO_DISPLAY) {
        *problem = "EGL offers no display for this window system";
        return false;
    }
    EGLint major = 0;
    EGLint minor = 0;
    if (eglInitialize(display, &major, &minor) != EGL_TRUE) {
        *problem = "EGL cannot be initialised on the display";
        return false;
    }
    if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
        eglTerminate(display);
        *problem = "EGL offers no desktop OpenGL on the display";
        return false;
    }
    out->display = display;
    return true;
}

bool chooseEglWindowConfig(EglContext& context, EGLint nativeVisualId, const char** problem) {
    // 24 depth bits where the display has them, as the renderer's depth test was made with;
    // any depth buffer at all otherwise.
    for (EGLint depthBits : {24, 1}) {
        EGLConfig config =
            pickConfig(context.display, windowConfigs(context.display, depthBits), nativeVisualId);
        if (config != nullptr) {
            context.config = config;
            return true;
        }
    }
    *problem = nativeVisualId != 0 ? "EGL offers no desktop OpenGL for the window's visual"
                                   : "EGL offers no desktop OpenGL config for a window";
    return false;
}

EGLint eglConfigVisual(const EglContext& context) {
    if (context.config == nullptr) return 0;
    return attribute(context.display, context.config, EGL_NATIVE_VISUAL_ID);
}

bool createEglGlContext(EglContext& context, const char** problem) {
    // No version asked for: EGL then makes a legacy context, which has every fixed-function
    // call of OpenGL 1.x, where a core profile would have none.
    const EGLint attributes[] = {EGL_NONE};
    context.context = eglCreateContext(context.display, context.config, EGL_NO_CONTEXT, attributes);
    if (context.context == EGL_NO_CONTEXT) {
        *problem = "no OpenGL context could be made";
        return false;
    }
    return true;
}

bool createEglWindowSurface(const EglContext& context, void* nativeWindow, EGLSurface* out,
                            const char** problem) {
    *out = eglCreatePlatformWindowSurface(context.display, context.config, nativeWindow, nullptr);
    if (*out == EGL_NO_SURFACE) {
        *problem = "no OpenGL surface could be made for the window";
        return false;
    }
    return true;
}

void destroyEglWindowSurface(const EglContext& context, EGLSurface& surface) {
    if (surface == EGL_NO_SURFACE) return;
    eglDestroySurface(context.display, surface);
    surface = EGL_NO_SURFACE;
}

bool makeEglCurrent(const EglContext& context, EGLSurface surface, const char** problem) {
    if (eglMakeCurrent(context.display, surface, surface, context.context) != EGL_TRUE) {
        *problem = "the OpenGL context could not be made current";
        return false;
    }
    return true;
}

bool swapEglBuffers(const EglContext& context, EGLSurface surface) {
    return eglSwapBuffers(context.display, surface) == EGL_TRUE;
}

void setEglSwapInterval(const EglContext& context, int interval) {
    eglSwapInterval(context.display, interval);
}

void closeEglContext(EglContext& context) {
    if (context.display == EGL_NO_DISPLAY) return;
    eglMakeCurrent(context.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context.context != EGL_NO_CONTEXT) {
        eglDestroyContext(context.display, context.context);
        context.context = EGL_NO_CONTEXT;
    }
    context.config = nullptr;
    eglTerminate(context.display);
    context.display = EGL_NO_DISPLAY;
}
