// A window that shows the framework's 2D graphics in one game scene: a sprite
// of a texture made in code, text in the built-in font, a box, a circle, a
// polygon, a nine-slice panel and a health bar. It runs until the window is
// closed or Escape is pressed.
//
// With "--screenshot FILE.png" it shows the scene for a few frames, writes the
// window's pixels to FILE.png and ends: exit status 0 when the file was
// written, 1 otherwise.
#include "grellwick/core/gw_logger.h"
#include "grellwick/express/counters/gwx_health_bar.h"
#include "grellwick/express/graphics/gwx_nine_slice.h"
#include "grellwick/game/gw_game_application.h"
#include "grellwick/game/gw_game_scene.h"
#include "grellwick/graphics/gw_polygon_shape.h"
#include "grellwick/graphics/gw_screen.h"
#include "grellwick/graphics/gw_sprite.h"
#include "grellwick/graphics/gw_text.h"
#include "grellwick/graphics/gw_texture_manager.h"
#include "grellwick/system/gw_input.h"

#include "window_screenshot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Grellwick;
using Graphics::AnchorLocation;
using Graphics::Color;
using Graphics::PixelSpace;
using Graphics::TextureHandle;

constexpr Application::WindowProperties kWindow{800, 600, -1, -1, Application::WindowMode::Windowed, true};

// Frames of the scene drawn before the screenshot, so that it shows a settled
// frame rather than the first one after the splash.
constexpr int kFramesBeforeScreenshot = 3;

// The polygon turns at this many degrees per second.
constexpr float kStarTurnRate = 30.0f;

constexpr uint32 kTransparent = 0x00000000;  // 0xAARRGGBB, as the texture manager takes them

// A side x side checker of 8-pixel cells over a red-green-blue gradient, the dark
// cells at 40 % brightness.
std::vector<uint32> MakeCheckerPixels(int side)
{
    std::vector<uint32> pixels(static_cast<size_t>(side * side));
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float brightness = ((x / 8 + y / 8) % 2 == 0) ? 1.0f : 0.4f;
            const auto channel = [brightness](float value) { return static_cast<uint32>(value * brightness * 255.0f); };
            const float across = static_cast<float>(x) / static_cast<float>(side - 1);
            const float down = static_cast<float>(y) / static_cast<float>(side - 1);
            pixels[static_cast<size_t>(y * side + x)] =
                0xFF000000u | channel(1.0f - across) << 16 | channel(down) << 8 | channel(0.5f + 0.5f * across);
        }
    }
    return pixels;
}

// A 24 x 24 panel of nine 8 x 8 cells: a light outline, a frame and a dark
// centre, with rounded outer corners.
std::vector<uint32> MakePanelPixels()
{
    constexpr int kSide = 24;
    constexpr int kCell = 8;
    std::vector<uint32> pixels(kSide * kSide);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // Distance inwards from the outer edge, in pixels; inside a corner
            // cell it is measured from the corner's rounding circle.
            const float cornerX = x < kCell ? static_cast<float>(kCell - x) - 0.5f
                                  : x >= kSide - kCell ? static_cast<float>(x - (kSide - kCell)) + 0.5f
                                                       : 0.0f;
            const float cornerY = y < kCell ? static_cast<float>(kCell - y) - 0.5f
                                  : y >= kSide - kCell ? static_cast<float>(y - (kSide - kCell)) + 0.5f
                                                       : 0.0f;
            const float inwards = static_cast<float>(kCell) - std::hypot(cornerX, cornerY);
            uint32 color = 0xFF1E2640;
            if (inwards < 0.0f) {
                color = kTransparent;
            } else if (inwards < 2.0f) {
                color = 0xFFC8D2F0;
            } else if (inwards < static_cast<float>(kCell)) {
                color = 0xFF3A4A78;
            }
            pixels[static_cast<size_t>(y * kSide + x)] = color;
        }
    }
    return pixels;
}

class ShowcaseScene : public Game::GameScene {
public:
    // An empty path shows the scene until the window is closed.
    explicit ShowcaseScene(std::string screenshotPath) : mScreenshotPath(std::move(screenshotPath)) {}

    void OnOpen() override
    {
        GameScene::OnOpen();
        AddSprite();
        AddShapes();
        AddPanelAndHealthBar();
        AddTitleAndHint();
    }

    void OnClose() override
    {
        // The graphics go while the window and its textures still exist.
        ClearGraphics();
        Graphics::theTextureManager.DestroyTexture(mCheckerTexture);
        Graphics::theTextureManager.DestroyTexture(mPanelTexture);
        GameScene::OnClose();
    }

    void OnUpdate(float deltaTime) override
    {
        if (Input::IsKeyPressed(Input::Key::Escape)) {
            Game::GameApplication::MarkForClose();
        }
        mStar->SetRotation(std::fmod(mStar->GetRotation() + kStarTurnRate * deltaTime, 360.0f));
        GameScene::OnUpdate(deltaTime);
    }

    void OnRender() override
    {
        GameScene::OnRender();
        if (mScreenshotPath.empty() || ++mFramesRendered < kFramesBeforeScreenshot) {
            return;
        }
        // Drawing is immediate, so the back buffer already holds the whole frame.
        mScreenshotWritten = ShowcaseSupport::WriteWindowPixels(mScreenshotPath);
        if (!mScreenshotWritten) {
            Core::Logger::Instance().Print("graphics_showcase: could not write \"%s\".\n", mScreenshotPath.c_str());
        }
        mScreenshotPath.clear();
        Game::GameApplication::MarkForClose();
    }

    bool IsScreenshotWritten() const { return mScreenshotWritten; }

private:
    void AddSprite()
    {
        constexpr int kSide = 64;
        const std::vector<uint32> pixels = MakeCheckerPixels(kSide);
        mCheckerTexture = Graphics::theTextureManager.CreateTextureFromPixels(kSide, kSide, Graphics::TextureFormat::ARGB8,
                                                                              pixels.data(), false);
        // Kept sharp when scaled up.
        Graphics::theTextureManager.SetTextureFilter(mCheckerTexture, Graphics::TextureFilter::Nearest);
        auto* sprite = new Graphics::Sprite(mCheckerTexture, 0, 0, 0, 0);
        sprite->SetScale(2.5f);
        sprite->SetPosition(40.0f, 100.0f);
        AddManagedGraphic(sprite);
        AddLabel("Sprite", {120.0f, 280.0f});
    }

    void AddShapes()
    {
        AddManagedGraphic(new Graphics::BoxShape(160.0f, 120.0f, Color(0xFFE0A030), {230.0f, 120.0f}));
        AddLabel("Box", {310.0f, 280.0f});
        AddManagedGraphic(new Graphics::CircleShape(75.0f, Color(0xFF40C080), {420.0f, 105.0f}, 48));
        AddLabel("Circle", {495.0f, 280.0f});
        AddStar({680.0f, 180.0f}, 85.0f, 38.0f);
        AddLabel("Polygon", {680.0f, 280.0f});
    }

    // A five-pointed star as a fan round its centre, turning about it.
    void AddStar(const Math::Vector2& centre, float outerRadius, float innerRadius)
    {
        constexpr int kPoints = 5;
        mStar = new Graphics::PolygonShape(Graphics::PrimitiveType::TriangleFan);
        mStar->SetColor(Color(0xFFE05070));
        mStar->AddVertex({outerRadius, outerRadius});
        for (int corner = 0; corner <= 2 * kPoints; ++corner) {
            const float radius = corner % 2 == 0 ? outerRadius : innerRadius;
            const float angle = static_cast<float>(corner) * std::numbers::pi_v<float> / kPoints - std::numbers::pi_v<float> / 2.0f;
            mStar->AddVertex({outerRadius + radius * std::cos(angle), outerRadius + radius * std::sin(angle)});
        }
        mStar->SetOrigin(AnchorLocation::TopLeft, {outerRadius, outerRadius});
        mStar->SetPosition(centre);
        AddManagedGraphic(mStar);
    }

    void AddPanelAndHealthBar()
    {
        const std::vector<uint32> pixels = MakePanelPixels();
        mPanelTexture = Graphics::theTextureManager.CreateTextureFromPixels(24, 24, Graphics::TextureFormat::ARGB8,
                                                                            pixels.data(), false);
        Graphics::theTextureManager.SetTextureFilter(mPanelTexture, Graphics::TextureFilter::Nearest);
        const auto piece = [this](PixelSpace column, PixelSpace row) {
            return Graphics::Sprite(mPanelTexture, static_cast<PixelSpace>(column * 8), static_cast<PixelSpace>(row * 8), 8, 8);
        };
        auto* panel = new GrellwickExpress::Graphics::NineSlice(piece(0, 0), piece(1, 0), piece(2, 0), piece(0, 1), piece(1, 1),
                                                                piece(2, 1), piece(0, 2), piece(1, 2), piece(2, 2), 340, 150);
        panel->SetPosition(40.0f, 340.0f);
        AddManagedGraphic(panel);
        AddLabel("Nine-slice panel", {210.0f, 415.0f});

        auto* healthBar = new GrellwickExpress::Counters::HealthBar(Color(0xFF50D050), Color(0xFF303030));
        healthBar->SetSize(320, 28);
        healthBar->SetHealth(70);
        healthBar->SetPosition(430.0f, 400.0f);
        AddManagedGraphic(healthBar);
        AddLabel("Health bar 70 / 100", {590.0f, 455.0f});
    }

    void AddTitleAndHint()
    {
        auto* title = new Graphics::Text("Grellwick 2D graphics", 40.0f, Graphics::Text::BuiltInFontName);
        title->SetColor(Color(0xFFFFFFFF), Color(0xFF80B0FF));
        title->SetOrigin(AnchorLocation::Center, {});
        title->SetPosition(Graphics::ScreenCenter().x, 45.0f);
        AddManagedGraphic(title);
        AddLabel("Escape or the close box ends the showcase", {Graphics::ScreenCenter().x, 560.0f});
    }

    // A small light-grey line of text centred on the point.
    void AddLabel(const std::string& text, const Math::Vector2& centre)
    {
        auto* label = new Graphics::Text(text, 20.0f, Graphics::Text::BuiltInFontName);
        label->SetColor(Color(0xFFD0D0D0));
        label->SetOrigin(AnchorLocation::Center, {});
        label->SetPosition(centre);
        AddManagedGraphic(label);
    }

    std::string mScreenshotPath;
    TextureHandle mCheckerTexture;
    TextureHandle mPanelTexture;
    // Owned by the scene's graphic list.
    Graphics::PolygonShape* mStar = nullptr;
    int mFramesRendered = 0;
    bool mScreenshotWritten = false;
};

} // namespace

int main(int argc, char** argv)
{
    std::string screenshotPath;
    if (!ShowcaseSupport::ReadCommandLine(argc, argv, screenshotPath)) {
        return ShowcaseSupport::kUsageExitCode;
    }
    ShowcaseScene scene(screenshotPath);
    {
        Game::GameApplication application(kWindow, false, nullptr);
        application.SetWindowTitle("Grellwick graphics showcase");
        application.RunGame(scene);
    }
    return screenshotPath.empty() || scene.IsScreenshotWritten() ? 0 : 1;
}
