// For the hardware renderer's tests and benchmarks, on the device's current
// GL ES 1.1 context: a texture made without the engine's upload, and the
// same triangles drawn from one prebuilt array.
#include "zu_platform.h"

#include <GLES/gl.h>

uint32_t zu_platform_testtexture(const uint16_t *rgb565, int size, int levels)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    for (int level = 0; level < levels && size > 0; level++) {
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGB, size, size, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, rgb565);
        rgb565 += size * size;
        size >>= 1;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

void zu_platform_testdeletetexture(uint32_t name)
{
    GLuint t = name;
    glDeleteTextures(1, &t);
}

void zu_platform_benchgldrawarray(const float *vertices, int count)
{
    const GLsizei stride = 9 * sizeof(float);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, vertices);
    glColorPointer(4, GL_FLOAT, stride, vertices + 3);
    glTexCoordPointer(2, GL_FLOAT, stride, vertices + 7);
    glDrawArrays(GL_TRIANGLES, 0, count);
}
