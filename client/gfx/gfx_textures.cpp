// Textures and render textures: creating and releasing them, drawing into them, drawing them as
// rectangles of the 2D batch, mipmaps and filters.
#include <cmath>
#include <utility>

#include "gfx_internal.hpp"

using namespace pelmora::gfx;

// Returns a target whose id is 0 on each failure path, which the functions below that take a
// render target treat as nothing to do. The caller owns a successful one until
// UnloadRenderTexture.
RenderTexture2D LoadRenderTexture(int width, int height) {
    RenderTexture2D target{};
    State& s = state();
    if (!s.ready || width <= 0 || height <= 0) {
        logWarning("GFX: render texture %dx%d not created", width, height);
        return target;
    }
    // Queued draws go out before the texture and framebuffer bindings change beneath them.
    flushBatch();
    GLuint color = 0, depth = 0, fbo = 0;
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // Goes back to whatever was being drawn into, so creating a target in the middle of a frame
    // does not redirect later draws.
    glBindFramebuffer(GL_FRAMEBUFFER, s.target.fbo);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        logWarning("GFX: render texture %dx%d incomplete (0x%x)", width, height, status);
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(1, &depth);
        glDeleteTextures(1, &color);
        return target;
    }
    target.id = fbo;
    target.texture = {color, width, height, 1, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8};
    // The depth id names a renderbuffer, not a texture: it cannot be sampled, and it must be
    // released with glDeleteRenderbuffers.
    target.depth = {depth, width, height, 1, 0};
    return target;
}

void UnloadRenderTexture(RenderTexture2D target) {
    if (target.id == 0 || !state().ready) return;
    flushBatch();
    State& s = state();
    // GL may give a freed texture name to a new texture, so the batch must not go on holding this
    // one as its current texture.
    if (s.batchTexture == target.texture.id) s.batchTexture = s.whiteTexture;
    // Unloading the target still being drawn into first returns drawing to the scene. Deleting a
    // bound framebuffer would make GL fall back to framebuffer 0, the window itself.
    if (s.target.fbo == target.id) EndTextureMode();
    GLuint fbo = target.id, depth = target.depth.id, color = target.texture.id;
    glDeleteFramebuffers(1, &fbo);
    if (depth) glDeleteRenderbuffers(1, &depth);
    if (color) glDeleteTextures(1, &color);
}

void UnloadTexture(Texture2D texture) {
    if (texture.id == 0 || !state().ready) return;
    State& s = state();
    // Queued draws may use it in any run of the batch, not only the current one: they go first.
    flushBatch();
    if (s.batchTexture == texture.id) s.batchTexture = s.whiteTexture;
    forgetWhiteTexel(texture.id);
    GLuint id = texture.id;
    glDeleteTextures(1, &id);
}

// Targets do not nest: a second call replaces the first, and EndTextureMode returns to the scene,
// not to the earlier texture. Units and pixels are the same size here, whereas the scene keeps the
// two apart.
void BeginTextureMode(RenderTexture2D target) {
    if (target.id == 0 || !state().ready) return;
    flushBatch();
    Target t;
    t.fbo = target.id;
    t.width = target.texture.width;
    t.height = target.texture.height;
    t.pixelWidth = t.width;
    t.pixelHeight = t.height;
    t.isTexture = true;
    // A scissor rectangle set for the previous target has no meaning in this one.
    state().scissor = false;
    bindTarget(t);
}

void EndTextureMode() {
    if (!state().ready) return;
    flushBatch();
    state().scissor = false;
    bindSceneTarget();
}

// A negative source width or height mirrors that axis. The point dest.x, dest.y is where origin
// lands, and rotation, in degrees, turns around it: with dest 100, 50, 10, 10 and origin 5, 5 the
// unrotated rectangle spans 95, 45 to 105, 55.
void DrawTexturePro(Texture2D texture, Rectangle source, Rectangle dest, Vector2 origin, float rotation, Color tint) {
    if (texture.id == 0 || texture.width <= 0 || texture.height <= 0) return;
    bool flipX = source.width < 0;
    bool flipY = source.height < 0;
    if (flipX) source.width = -source.width;
    if (flipY) source.height = -source.height;
    float w = static_cast<float>(texture.width);
    float h = static_cast<float>(texture.height);
    float u0 = source.x / w, u1 = (source.x + source.width) / w;
    float v0 = source.y / h, v1 = (source.y + source.height) / h;
    // With a 64 pixel wide texture, source.x 16 and source.width -32, u0 and u1 come out as 0.25
    // and 0.75; swapping them makes the left edge sample 0.75.
    if (flipX) std::swap(u0, u1);
    if (flipY) std::swap(v0, v1);

    // Corners relative to the rotation origin, in screen order top-left, bottom-left, bottom-right, top-right
    // (counter-clockwise as seen).
    float cx[4] = {-origin.x, -origin.x, dest.width - origin.x, dest.width - origin.x};
    float cy[4] = {-origin.y, dest.height - origin.y, dest.height - origin.y, -origin.y};
    float us[4] = {u0, u0, u1, u1};
    float vs[4] = {v0, v1, v1, v0};
    // The y axis points down, so a positive angle turns clockwise on screen: at 90 degrees the
    // offset (10, 0) becomes (0, 10).
    float c = 1.0f, sn = 0.0f;
    if (rotation != 0.0f) {
        float rad = rotation * 3.14159265358979f / 180.0f;
        c = std::cos(rad);
        sn = std::sin(rad);
    }
    Vertex2D corner[4];
    for (int i = 0; i < 4; ++i) {
        corner[i] = {dest.x + cx[i] * c - cy[i] * sn,
                     dest.y + cx[i] * sn + cy[i] * c,
                     0.0f,
                     us[i],
                     vs[i],
                     tint.r,
                     tint.g,
                     tint.b,
                     tint.a};
    }
    // The texture is chosen before the vertices are reserved, so that the six belong to it.
    useTexture(texture.id);
    Vertex2D* v = reserveVertices(6);
    // Two triangles share the diagonal from top-left to bottom-right, and both keep the winding of
    // the corner order.
    v[0] = corner[0];
    v[1] = corner[1];
    v[2] = corner[2];
    v[3] = corner[0];
    v[4] = corner[2];
    v[5] = corner[3];
}

void GenTextureMipmaps(Texture2D* texture) {
    if (texture == nullptr || texture->id == 0 || !state().ready) return;
    flushBatch();
    glBindTexture(GL_TEXTURE_2D, texture->id);
    glGenerateMipmap(GL_TEXTURE_2D);
    int levels = 1;
    // Counts the halvings of the longer side down to 1: 256x64 gives 9 levels, 5x3 gives 3 (5, 2,
    // 1). The count is stored through the pointer, so copies of the struct made earlier keep their
    // old value.
    for (int size = texture->width > texture->height ? texture->width : texture->height; size > 1; size /= 2) ++levels;
    texture->mipmaps = levels;
}

void SetTextureFilter(Texture2D texture, int filter) {
    if (texture.id == 0 || !state().ready) return;
    // The filter belongs to the texture object, so draws already queued must go out with the old
    // one.
    flushBatch();
    GLint minFilter = GL_NEAREST, magFilter = GL_NEAREST;
    // Minification uses mip levels only if the struct passed in says they exist, so call this
    // after GenTextureMipmaps to have them sampled. Magnification has no mipmap modes in GL.
    bool mips = texture.mipmaps > 1;
    switch (filter) {
        case TEXTURE_FILTER_BILINEAR:
            minFilter = mips ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR;
            magFilter = GL_LINEAR;
            break;
        case TEXTURE_FILTER_TRILINEAR:
            minFilter = mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
            magFilter = GL_LINEAR;
            break;
        default: minFilter = mips ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST; break;
    }
    glBindTexture(GL_TEXTURE_2D, texture.id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
}
