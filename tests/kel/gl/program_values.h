#pragma once
// Values of the shared built-in programs that a test changes for its own
// drawing and gives back afterwards.

#include "kel/graphics/kel_shader_manager.h"
#include "support/test_support.h"

#include <memory>
#include <string>
#include <vector>

namespace VellmaraTest {

// A float value of one program for the life of the object; the value it had
// (zeros, as a program starts, when none was set) comes back after, so that
// tests leave the shared built-in programs as they found them.
class ScopedShaderValue {
public:
    ScopedShaderValue(Kelvane::Graphics::ShaderHandle shader, const std::string& name, const std::vector<float>& values)
        : mShader(shader), mName(name)
    {
        auto& table = *Kelvane::Graphics::theShaderManager.GetShaderData(shader)->uniformTable;
        const Kelvane::kelImplementation::UniformObject* old = table.Find(name);
        mOld = old != nullptr ? std::vector<float>(old->GetFloatValues(), old->GetFloatValues() + old->GetKind())
                              : std::vector<float>(values.size(), 0.0f);
        Set(values);
    }
    ~ScopedShaderValue() { Set(mOld); }
    ScopedShaderValue(const ScopedShaderValue&) = delete;
    ScopedShaderValue& operator=(const ScopedShaderValue&) = delete;

private:
    void Set(const std::vector<float>& values)
    {
        Kelvane::Graphics::theShaderManager.SetShaderUniform(mShader, mName, values.data(),
            static_cast<uint8>(values.size()));
    }

    Kelvane::Graphics::ShaderHandle mShader;
    std::string mName;
    std::vector<float> mOld;
};

// Moves a program's shadow cascades far off for the life of the object:
// every surface it draws lies outside them and is fully lit.
class OutsideShadowCascades {
public:
    explicit OutsideShadowCascades(Kelvane::Graphics::ShaderHandle shader)
    {
        const Grellwick::Math::Matrix4 identity;
        const Grellwick::Math::Matrix4 farAway = Translation(1000.0f, 0.0f, 0.0f);
        mValues.push_back(std::make_unique<ScopedShaderValue>(shader, "uSunCameraView", Elements(farAway)));
        for (const char* cascade : {"uSunCameraProjection[0]", "uSunCameraProjection[1]", "uSunCameraProjection[2]",
                 "uSunCameraProjection[3]"}) {
            mValues.push_back(std::make_unique<ScopedShaderValue>(shader, cascade, Elements(identity)));
        }
    }

private:
    static std::vector<float> Elements(const Grellwick::Math::Matrix4& matrix)
    {
        return std::vector<float>(matrix.elements, matrix.elements + 16);
    }

    std::vector<std::unique_ptr<ScopedShaderValue>> mValues;
};

} // namespace VellmaraTest
