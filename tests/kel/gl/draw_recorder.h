#pragma once
// Records every instanced indexed draw (the only draw call of visual meshes)
// with the state it ran under and, unless told otherwise, lets it through to
// the driver. Installed in the GL entry point table for as long as it lives.

#include <GL/glew.h>

#include <functional>
#include <vector>

namespace VellmaraTest {

struct DrawCall {
    int indexCount = 0;
    int instanceCount = 0;
    GLuint program = 0;
    bool culling = false;
    GLenum cullFace = GL_BACK;
    bool blending = false;
};

class DrawRecorder {
public:
    // Without passing draws on, nothing reaches the driver: for draws whose
    // programs would read past what the test set up.
    explicit DrawRecorder(bool passDrawsOn = true) : mDriverDraw(__glewDrawElementsInstanced), mPassDrawsOn(passDrawsOn)
    {
        sActive = this;
        __glewDrawElementsInstanced = &Record;
    }
    ~DrawRecorder()
    {
        __glewDrawElementsInstanced = mDriverDraw;
        sActive = nullptr;
    }
    DrawRecorder(const DrawRecorder&) = delete;
    DrawRecorder& operator=(const DrawRecorder&) = delete;

    // Runs before each draw reaches the driver, to look at the state it runs under.
    std::function<void()> inspect;

    const std::vector<DrawCall>& Calls() const { return mCalls; }
    void Clear() { mCalls.clear(); }

    std::vector<int> InstanceCounts() const
    {
        std::vector<int> counts;
        for (const DrawCall& call : mCalls) {
            counts.push_back(call.instanceCount);
        }
        return counts;
    }

private:
    static void GLAPIENTRY Record(GLenum mode, GLsizei count, GLenum type, const void* indices, GLsizei instances)
    {
        DrawCall call;
        call.indexCount = count;
        call.instanceCount = instances;
        GLint value = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &value);
        call.program = static_cast<GLuint>(value);
        call.culling = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
        glGetIntegerv(GL_CULL_FACE_MODE, &value);
        call.cullFace = static_cast<GLenum>(value);
        call.blending = glIsEnabled(GL_BLEND) == GL_TRUE;
        sActive->mCalls.push_back(call);
        if (sActive->inspect) {
            sActive->inspect();
        }
        if (sActive->mPassDrawsOn) {
            sActive->mDriverDraw(mode, count, type, indices, instances);
        }
    }

    static inline DrawRecorder* sActive = nullptr;
    PFNGLDRAWELEMENTSINSTANCEDPROC mDriverDraw;
    bool mPassDrawsOn;
    std::vector<DrawCall> mCalls;
};

} // namespace VellmaraTest
