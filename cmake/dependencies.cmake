# OpenGL, GLU and libjpeg for the target being built.
if(WIN32)
    set(VORLANE_GL_LIBRARIES opengl32 glu32)
    if(NOT MSVC)
        # The cross build links the libjpeg-turbo that tools/setup.sh built for mingw-w64.
        set(VORLANE_JPEG_ROOT "$ENV{HOME}/.cache/vorlane/libjpeg-turbo-mingw64"
            CACHE PATH "libjpeg-turbo built for the Windows target")
        list(APPEND CMAKE_FIND_ROOT_PATH ${VORLANE_JPEG_ROOT})
    endif()
    find_package(JPEG REQUIRED)
else()
    find_package(OpenGL REQUIRED COMPONENTS OpenGL)
    find_library(GLU_LIBRARY GLU REQUIRED)
    set(VORLANE_GL_LIBRARIES OpenGL::OpenGL ${GLU_LIBRARY})
    find_package(JPEG REQUIRED)
endif()
